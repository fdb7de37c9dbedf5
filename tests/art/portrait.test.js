// The Champion's portrait: what each kind of worn item looks like, pinned by
// a CRC of the pixels, plus the rules a changed picture must still keep.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const { portrait } = require('../../web/assets/js/fortress-art.js');
const { withoutClockOrChance } = require('../support');

const SLOTS = ['weapon', 'helm', 'armor', 'shield', 'boots', 'amulet'];
const all = (r) => Object.fromEntries(SLOTS.map((slot) => [slot, { r }]));
const crc = (eq) => zlib.crc32(Buffer.from(portrait(eq).data.buffer)).toString(16).padStart(8, '0');

const at = (pic, x, y) => Array.from(pic.data.subarray((y * pic.w + x) * 4, (y * pic.w + x) * 4 + 4));
const glowing = (pic) => {
  let n = 0;
  for (let i = 0; i < pic.w * pic.h; i++) {
    const [r, g, b, a] = pic.data.subarray(i * 4, i * 4 + 4);
    if (a > 0 && a < 255 && r === 255 && g === 196 && b === 90) n += 1;
  }
  return n;
};

// Redraw on purpose and update these when a picture is changed by design.
const PINNED = [
  ['nothing worn', {}, '2fd38892'],
  ['all common', all(0), '389271e0'],
  ['all uncommon', all(1), '57f8a03f'],
  ['all rare', all(2), 'cc7b8d77'],
  ['all epic', all(3), 'd202abc1'],
  ['legendary pieces', { ...all(3), weapon: { r: 4, leg: 'emberfall' }, helm: { r: 4, leg: 'first-crown' }, shield: { r: 4, leg: 'aegis' } }, 'ae75a1b1'],
  ['stormfury and mountain heart', { ...all(2), weapon: { r: 4, leg: 'stormfury' }, armor: { r: 4, leg: 'mountain-heart' } }, 'e9fc19b8'],
  ['a legendary of rarity 3 by its id alone', { boots: { r: 3, leg: 'windstriders' } }, 'da32f626'],
];

for (const [name, eq, want] of PINNED) {
  test(`portrait pinned: ${name}`, () => {
    assert.equal(crc(eq), want);
  });
}

// Pixel (x, y) in the layers' own rows, which are drawn two rows lower.
const px = (eq, x, y) => at(portrait(eq), x, y + 2);
const OUTLINE = [30, 24, 36, 255];
const EMPTY = [0, 0, 0, 0];
const GREEN_GLOSS = [188, 240, 168, 255];

test('with nothing worn: outlined figure, a soft shadow under the feet, no glow', () => {
  const pic = portrait({});
  assert.equal(glowing(pic), 0);
  assert.deepEqual(at(pic, 15, 42), [0, 0, 0, 75]);
  assert.deepEqual(at(pic, 0, 0), EMPTY);
  for (let i = 0; i < pic.w * pic.h; i++) {
    const a = pic.data[i * 4 + 3];
    const shadow = pic.data[i * 4] === 0 && Math.floor(i / pic.w) >= 40;
    assert.ok(a === 0 || a === 255 || shadow, `pixel ${i} is opaque, empty or shadow`);
  }
});

test('each piece takes the shape its rarity and legend give it', () => {
  const cases = [
    ['common armour is a vest (no pauldron)', { armor: { r: 0 } }, 7, 15, OUTLINE],
    ['uncommon armour is plate', { armor: { r: 1 } }, 7, 15, GREEN_GLOSS],
    ['uncommon helm is a cap (no cheek guard)', { helm: { r: 1 } }, 10, 7, OUTLINE],
    ['rare helm has cheek guards', { helm: { r: 2 } }, 10, 7, [70, 126, 232, 255]],
    ['rare helm has no plume', { helm: { r: 2 } }, 14, -2, EMPTY],
    ['epic helm has a plume', { helm: { r: 3 } }, 14, -2, [176, 134, 248, 255]],
    ['the crown replaces the helm: a red gem', { helm: { r: 4, leg: 'first-crown' } }, 13, 2, [214, 52, 72, 255]],
    ['the crown has no cheek guards', { helm: { r: 4, leg: 'first-crown' } }, 10, 7, OUTLINE],
    ['uncommon shield is round with a bright boss', { shield: { r: 1 } }, 5, 21, GREEN_GLOSS],
    ['a legendary shield is a kite with a pale gold cross', { shield: { r: 4 } }, 6, 25, [255, 232, 140, 255]],
    ['the Aegis bears a sun with a gold centre', { shield: { r: 4, leg: 'aegis' } }, 6, 19, [226, 170, 58, 255]],
    ['the Aegis has no cross', { shield: { r: 4, leg: 'aegis' } }, 6, 25, [224, 142, 38, 255]],
    ['Emberfall glows at its core', { weapon: { r: 4, leg: 'emberfall' } }, 22, 2, [255, 236, 160, 255]],
  ];
  for (const [name, eq, x, y, want] of cases) assert.deepEqual(px(eq, x, y), want, name);
});

test('any legendary piece makes the figure glow; epic gear does not', () => {
  assert.equal(glowing(portrait(all(3))), 0);
  for (const slot of SLOTS) {
    assert.ok(glowing(portrait({ [slot]: { r: 4 } })) > 40, slot);
  }
});

test('items that are not items draw as nothing worn, and nothing reads the clock or chance', () => {
  const bare = crc({});
  withoutClockOrChance(() => {
    for (const eq of [null, undefined, 7, { weapon: 'sword' }, { helm: null }, []]) assert.equal(crc(eq), bare);
    assert.equal(crc({ helm: { r: 99 } }), crc({ helm: { r: 0 } }));
    assert.equal(crc({ armor: { r: -1 } }), crc({ armor: { r: 0 } }));
  });
});

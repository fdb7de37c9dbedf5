'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const Rules = require('../../web/assets/js/fortress.js');
const { Art, withoutChance, crcOf, fresh, same } = require('./support.js');

const lvls = (lvl) => Object.fromEntries(
  ['barracks', 'market', 'forge', 'wall', 'tower', 'stable', 'siege', 'chapel']
    .map((id) => [id, { lvl: ['tower', 'stable', 'siege', 'chapel'].includes(id) ? 1 : lvl, cond: 0 }]),
);
const LATE = {
  tier: 7, buildings: lvls(16), troops: 400, fallen: 3000, blood: 0.8,
  units: { militia: 120, spear: 80, archer: 80, knight: 60, catapult: 20, paladin: 40 },
  hero: { armor: 4, helm: 3, weapon: 4, shield: 2, legend: true }, chests: [0, 1, 2, 3, { r: 3, gift: true }],
  deco: { banner: 'b-check', roof: 'r-blue', yard: 'y-fountain', pet: 'p-dragon', gate: 'g-torch', clearing: 'k-camp' },
};
const battle = (t, won) => ({ type: 'wave', t, won, boss: !won, frost: false, fallen: 6 });
// Busy views of the living scene; their pixels are pinned.
const PINNED = [
  ['late castle by day, decorated, a camp on the road', { ...LATE, phase: 'day', frame: 40, approach: { p: 0.9, boss: true } }, 3596125078],
  ['late castle on a winter night', { ...LATE, phase: 'night', winter: true, frame: 77 }, 498415429],
  ['a battle at dusk at 40 %', { ...LATE, phase: 'dusk', frame: 12, anim: battle(0.4, true) }, 1347765664],
  ['a lost battle at 90 %', { ...LATE, phase: 'day', frame: 5, anim: battle(0.9, false) }, 2711358482],
  ['a small village at dusk', { tier: 1, phase: 'dusk', frame: 9, troops: 7, buildings: lvls(3), fallen: 1 }, 3362303739],
];

// Each pinned picture rendered from an empty cache, as a table of name → checksum.
const checksums = () => PINNED.map(([name, view]) => [name, crcOf(fresh(view))]);
const wanted = PINNED.map(([name, , want]) => [name, want]);

test('busy views are pinned by a checksum of their pixels', () => {
  assert.deepEqual(checksums(), wanted);
});

test('the living scene uses neither Math.random nor the clock', (t) => {
  withoutChance(t, () => assert.deepEqual(checksums(), wanted));
});

test('every decoration id renders in its slot, and all but the basic looks change the picture', () => {
  const base = { tier: 4, phase: 'day', frame: 8, buildings: lvls(9) };
  const basic = new Set(['b-red', 'r-red', 'y-well']);
  const plain = { false: fresh(base), true: fresh({ ...base, winter: true }) };
  for (const d of Rules.DECO) {
    const winter = d.season === 'winter';
    const placed = fresh({ ...base, winter, deco: { [d.slot]: d.id } });
    assert.equal(same(plain[winter], placed), basic.has(d.id), d.id);
  }
});

test('an unknown decoration id shows the basic look', () => {
  const base = { tier: 4, phase: 'day', frame: 3, buildings: lvls(9) };
  const plain = fresh(base);
  const odd = fresh({ ...base, deco: { banner: 'x', roof: 'x', yard: 'x', pet: 'x', gate: 'x', clearing: 'x' } });
  assert.ok(same(plain, odd));
});

test('every tier renders at dusk and night, in summer and winter, with meadow spots for the animals', () => {
  for (let tier = 0; tier < 8; tier++) {
    for (const phase of ['dusk', 'night']) {
      for (const winter of [false, true]) fresh({ tier, phase, winter, frame: 30, buildings: lvls(4 + 2 * tier) });
      assert.ok(Art.recorded().spots.meadow.length >= 6, `tier ${tier}`);
    }
  }
});

test('a battle never rebuilds the unmoving layer; the damage shown after it rebuilds it once', () => {
  const view = { ...LATE, phase: 'night', winter: true };
  fresh(view);
  const before = Art.builds();
  for (let f = 0; f < 30; f++) Art.render({ ...view, frame: f, anim: battle(f / 30, false), blood: f / 30 });
  assert.equal(Art.builds(), before);
  const hurt = { ...view.buildings, wall: { lvl: 16, cond: 1 } };
  for (let f = 30; f < 40; f++) Art.render({ ...view, frame: f, buildings: hurt });
  assert.equal(Art.builds(), before + 1);
});

test('the chest pile gives one click box per chest shown, best first, inside the picture', () => {
  const out = fresh({ ...LATE, phase: 'day', chests: [0, 3, 1, 2, 0, 3] });
  assert.deepEqual(out.chests.map((b) => b.r), [3, 2, 1, 0, 0], 'the first five of the queue');
  for (const b of out.chests) {
    assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.w <= Art.W && b.y + b.h <= Art.H, JSON.stringify(b));
    assert.equal(b.w, 11);
    assert.equal(b.h, 10);
  }
  assert.deepEqual(fresh({ tier: 3, phase: 'day' }).chests, []);
});

test('a market fountain and a placed fountain both spray', () => {
  fresh({ tier: 4, phase: 'day', buildings: { market: { lvl: 16, cond: 0 } }, deco: { yard: 'y-fountain' } });
  assert.equal(Art.recorded().spots.fountains.length, 2);
});

test('the barracks campfire burns and lights the night', () => {
  fresh({ tier: 2, phase: 'night', buildings: { barracks: { lvl: 2, cond: 0 } } });
  const [x, y] = Art.layout(2, false).slots.barracks;
  const at = (list) => list.some((e) => Math.abs(e[0] - (x + 4.6)) < 1e-9 && Math.abs(e[1] - (y + 4.6)) < 1e-9);
  assert.ok(at(Art.recorded().fires));
  assert.ok(at(Art.recorded().lights));
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const Art = require('../../web/assets/js/fortress-art.js');
const { crc32 } = require('../../tools/icon-sheet.js');

// The scene's hash written with exact integers, independent of 32-bit tricks.
function bigHash(a, b, c) {
  const M = 1n << 32n;
  const mod = (x) => ((x % M) + M) % M;
  let h = mod(BigInt(a) * 374761393n + BigInt(b) * 668265263n + BigInt(c) * 2147483647n);
  h = mod((h ^ (h >> 13n)) * 1274126177n);
  return Number(h ^ (h >> 16n));
}

test('hash agrees with exact integer arithmetic, negative and large inputs included', () => {
  const cases = [[0, 0, 0], [1, 2, 3], [-1, -2, -3], [40, 40, 9], [2147483647, -2147483648, 77], [123456, 654321, 21], [-400, 1200, 9]];
  for (const [a, b, c] of cases) assert.equal(Art.hash(a, b, c), bigHash(a, b, c), `hash(${a}, ${b}, ${c})`);
});

test('hash values are pinned', () => {
  const pinned = [[[1, 2, 3], 2476996174], [[-1, -2, -3], 1757867788], [[40, 40, 9], 4266441884], [[123456, 654321, 21], 1987908242]];
  for (const [args, want] of pinned) assert.equal(Art.hash(...args), want);
});

test('noise stays within 0..1 and is smooth between grid points', () => {
  let prev = Art.noise(0, 5, 7, 2);
  for (let x = 0.1; x < 30; x += 0.1) {
    const n = Art.noise(x, 5, 7, 2);
    assert.ok(n >= 0 && n <= 1);
    assert.ok(Math.abs(n - prev) < 0.1, 'no jumps at ' + x);
    prev = n;
  }
});

test('day palette values stand as given', () => {
  const day = Art.PALETTES.day;
  const table = { out: [34, 30, 40], shade: [24, 44, 86], gr2: [94, 152, 68], s2: [144, 142, 152], b1: [58, 112, 176], au: [238, 186, 62], g2: [255, 226, 150], bnb0: [60, 98, 196] };
  for (const [k, v] of Object.entries(table)) assert.deepEqual(day[k], v, k);
});

test('night: telling values, shining keys unchanged, decoration colours mixed', () => {
  const night = Art.PALETTES.night;
  const table = { out: [10, 10, 20], gr2: [26, 48, 50], s2: [60, 64, 86], b1: [22, 36, 72], au: [150, 120, 60], skin: [130, 110, 110], shade: [4, 6, 18], sm1: [132, 138, 164], bird: [96, 100, 120] };
  for (const [k, v] of Object.entries(table)) assert.deepEqual(night[k], v, k);
  for (const k of Art.SHINING) assert.deepEqual(night[k], Art.PALETTES.day[k], k);
  assert.deepEqual(night.bnb0, Art.mix([60, 98, 196], [20, 24, 48], 0.62));
});

test('the hand-tuned night table is pinned, and every colour is darker than by day', () => {
  assert.equal(crc32(Buffer.from(JSON.stringify(Art.NIGHT_TABLE))), 3764633279);
  for (const [k, v] of Object.entries(Art.NIGHT_TABLE)) {
    const sum = (c) => c[0] + c[1] + c[2];
    assert.ok(sum(v) < sum(Art.PALETTES.day[k]), k);
  }
});

test('dusk mixes night and day with a warm tint; fire keeps its day colour', () => {
  const { day, dusk, night } = Art.PALETTES;
  assert.deepEqual(dusk.gr2, Art.mix(night.gr2, day.gr2, 0.55, [1.1, 0.92, 0.88]));
  assert.deepEqual(dusk.gr2, [70, 97, 53]);
  assert.deepEqual(dusk.f2, day.f2);
});

test('palette: winter overrides, flowers hidden in snow, unknown phase is night', () => {
  const cases = [
    [{ phase: 'day', winter: true }, 'gr0', [150, 168, 200]],
    [{ phase: 'night', winter: true }, 'pi2', [22, 44, 50]],
    [{ phase: 'night', winter: true }, 'gr2', [70, 84, 116]],
    [{ phase: 'day', winter: true }, 'fl0', [226, 234, 247]],
    [{ phase: 'day', winter: true }, 'fl1', [214, 224, 240]],
    [{ phase: 'noon' }, 'out', [10, 10, 20]],
    [{}, 'gr2', [26, 48, 50]],
  ];
  for (const [view, key, want] of cases) assert.deepEqual(Art.palette(view)[key], want, JSON.stringify(view) + ' ' + key);
});

test('winter by day and at dusk: snow on tops, snowy ground, stone and roofs a clear step apart', () => {
  const luma = (c) => 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
  for (const phase of ['day', 'dusk']) {
    const p = Art.palette({ phase, winter: true });
    // Brightest first; each at least `gap` brighter than the next.
    const steps = [['sn2', 6], ['gr2', 50], ['s2', 12], ['r1', 0]];
    for (let i = 0; i + 1 < steps.length; i++) {
      const [a, gap] = steps[i];
      const b = steps[i + 1][0];
      assert.ok(luma(p[a]) >= luma(p[b]) + gap, `${phase}: ${a} ${luma(p[a]).toFixed(0)} over ${b} ${luma(p[b]).toFixed(0)}`);
    }
  }
});

test('tier layout and camera: gate, village row and zoom per tier', () => {
  const table = [[0, 48, 52, 2.23], [1, 51, 55, 1.92], [2, 53, 57, 1.70], [3, 56, 63, 1.49], [4, 64, 71, 1.29], [7, 64, 71, 1.29]];
  for (const [tier, gx, row, zoom] of table) {
    const L = Art.layout(tier, false);
    assert.equal(L.gx, gx, 'gate of tier ' + tier);
    assert.equal(L.row, row, 'row of tier ' + tier);
    assert.ok(Math.abs(L.zoom - zoom) < 0.006, `zoom of tier ${tier}: ${L.zoom}`);
  }
});

test('the camera centres its focus and a preview fits the cut-out', () => {
  for (const tier of [0, 3, 7]) {
    const L = Art.layout(tier, true);
    assert.ok(L.zoom <= 6);
    const s = Art.sketch({ tier, thumb: true });
    const [x, y] = s.at(40 + L.outer + 5, 40 + L.outer + 5, 0);
    assert.ok(x <= Art.THUMB.x + Art.THUMB.w && y <= Art.THUMB.y + Art.THUMB.h, 'near corner inside the cut-out');
  }
});

test('the next ring: half side 22 from tier 3, just beyond the moat from tier 4', () => {
  assert.equal(Art.siteRing(Art.layout(3, false)), 22);
  assert.equal(Art.siteRing(Art.layout(0, false)), 10);
  for (const tier of [4, 5, 6]) assert.equal(Art.siteRing(Art.layout(tier, false)), 29.5);
});

test('a nearer mark stays visible when a farther body is drawn after it', () => {
  // A post standing just in front of a block: the block's face lies behind
  // the post on screen, yet it is drawn later.
  const s = Art.sketch({ tier: 0, phase: 'day' });
  s.mark(40, 40, 0, ['cl0', 'cl0', 'cl0', 'cl0']);
  s.solid({ x: 38.5, y: 38.5, w: 1.2, d: 1.2, h: 3, mat: 'stone' });
  s.flushMarks();
  const [x, y] = s.at(40, 40, 0);
  for (let k = 0; k < 4; k++) {
    assert.deepEqual(s.get((Art.rnd(y) - k) * Art.W + Art.rnd(x)), Art.PALETTES.day.cl0, 'post pixel ' + k);
  }
});

test('a body point at exactly the stored depth replaces what is there', () => {
  const s = Art.sketch({ tier: 0, phase: 'day' });
  s.plot(40, 40, 1, 'cl0');
  s.plot(40, 40, 1, 'cl2');
  const [x, y] = s.at(40, 40, 1);
  assert.deepEqual(s.get(Art.rnd(y) * Art.W + Art.rnd(x)), Art.PALETTES.day.cl2);
});

test('step names outside the drawing order are refused', () => {
  assert.throws(() => Art.step('dragons', () => {}), /no drawing step/);
});

test('node loads the same drawing parts, in the same order, as app.html lists', () => {
  const fs = require('node:fs');
  const path = require('node:path');
  const html = fs.readFileSync(path.join(__dirname, '../../web/app.html'), 'utf8');
  const listed = [...html.matchAll(/<script\s+src="\/assets\/js\/art\/([^"]+)\.js"/g)].map((m) => m[1]);
  assert.deepEqual(listed, Art.PARTS);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Art, part, L0, L4 } = require('./support.js');

const P = part('people');
const near = (a, b) => Math.abs(a - b) < 1e-9;

test('walk goes back and forth along a polyline', () => {
  const path = [[0, 0], [4, 0], [4, 3]];
  const cases = [[0, [0, 0]], [2, [2, 0]], [4, [4, 0]], [5.5, [4, 1.5]], [7, [4, 3]], [9, [4, 1]], [14, [0, 0]], [16, [2, 0]], [-2, [2, 0]]];
  for (const [s, [x, y]] of cases) {
    const [px, py] = P.walk(path, s);
    assert.ok(near(px, x) && near(py, y), `s ${s}: got ${px},${py}`);
  }
});

test('guards: none without troops, then one per doubling, never more than ten', () => {
  const cases = [[0, 0], [-5, 0], [1, 1], [3, 1], [4, 2], [12, 3], [28, 4], [60, 5], [4092, 10], [1e9, 10]];
  for (const [troops, want] of cases) assert.equal(P.guardCount(troops), want, `troops ${troops}`);
});

test('guards walk the wall top; odd ones take the outer ring where there is one', () => {
  const patrol = { z: 5, r: 15, inset: 0.9, outer: { z: 4, r: 23, inset: 0.9 } };
  const g = P.guards(28, patrol, 0);
  assert.equal(g.length, 4);
  assert.deepEqual(g.map((p) => p.z), [5, 4, 5, 4]);
  for (const p of g) {
    const r = p.z === 5 ? 15 : 23;
    const m = Math.max(Math.abs(p.x - 40), Math.abs(p.y - 40));
    assert.ok(Math.abs(m - (r - 0.9)) < 0.11, `on the walk of half side ${r}: ${p.x},${p.y}`);
  }
  assert.deepEqual(P.guards(28, { z: 3.6, r: 7, inset: 0.6 }, 5).map((p) => p.z), [3.6, 3.6, 3.6, 3.6]);
  assert.deepEqual(P.guards(0, patrol, 0), []);
});

test('villagers grow with levels, tier and houses up to forty', () => {
  const cases = [
    [{ tier: 0, buildings: {} }, 1, 5],
    [{ tier: 2, buildings: { market: { lvl: 5 }, wall: { lvl: 4 } } }, 3, 3 + 3 + 4 + 6],
    [{ tier: 7, buildings: { market: { lvl: 300 } } }, 12, 40],
  ];
  for (const [view, houses, want] of cases) assert.equal(P.villagerCount(view, houses), want);
});

test('villagers take the road out of the gate only from tier 2', () => {
  const roadRoute = (L, tier) => {
    const paths = P.routes(L, null);
    let onRoad = 0;
    for (let i = 0; i < 40; i++) {
      const v = P.villager(i, 0, tier, paths);
      if (v.x > L.gx + 1 && Math.abs(v.y - 39.5) < 0.8) onRoad++;
    }
    return onRoad;
  };
  assert.equal(roadRoute(L0, 0), 0);
  assert.ok(roadRoute(L4, 4) > 0);
});

test('the errand routes join the street, the lane, the field and the yard', () => {
  const r = P.routes(L4, { x: 32, y: 75 });
  assert.deepEqual(r[0][0], [34, L4.street]);
  assert.deepEqual(r[0].at(-1), [42, 43]);
  assert.deepEqual(r[2][0], [32, 75]);
  assert.deepEqual(P.routes(L4, null)[2][0], [32, L4.row + 4]);
  assert.deepEqual(r[3].at(-1), [L4.field.x0 + 9, L4.field.y0 + 9]);
  assert.deepEqual(r[5], [[L4.gx - 2, 39.5], [L4.gx + 30, 39.4]]);
});

test('drill: the troops by type, best first; no figure without troops', () => {
  const ground = P.drillGround(4, 15);
  assert.deepEqual(P.drill({ troops: 0 }, ground, 0), []);
  const f = P.drill({ troops: 6, units: { militia: 3, paladin: 1, archer: 2 } }, ground, 0);
  assert.deepEqual(f.map((x) => x.body), ['pal', 'arc', 'arc', 'mil', 'mil', 'mil']);
  assert.equal(P.drill({ troops: 500 }, ground, 0).length, 36);
});

test('drill rows wrap below tier 2, so many figures share a place', () => {
  const ground = P.drillGround(1, 10);
  const f = P.drill({ troops: 24 }, ground, 0);
  assert.equal(f.length, 24);
  const places = new Set(f.map((p) => `${p.x},${p.y}`));
  assert.equal(places.size, 18);
});

test('from the Stone Keep the drill ground lies below the keep', () => {
  // The keep of tier 2 stands from 33.5 to 40.5 on both axes.
  const ground = P.drillGround(2, 12);
  for (const p of P.drill({ troops: 42 }, ground, 0)) {
    const inKeep = p.x > 33.5 && p.x < 40.5 && p.y > 33.5 && p.y < 40.5;
    assert.ok(!inKeep, `figure at ${p.x},${p.y} inside the keep`);
    assert.ok(p.y < 40 + 11, 'still inside the courtyard');
  }
});

test('the chest pile shows five, best first, gifts before plain chests of a rarity', () => {
  const pile = Art.chests.pile([0, 2, { r: 2, gift: true }, 1, 3, 3, 3], L4.gx);
  assert.deepEqual(pile.map((c) => [c.r, c.gift]), [[3, false], [2, true], [2, false], [1, false], [0, false]]);
  assert.equal(Art.chests.pile([], L4.gx).length, 0);
  assert.equal(Art.chests.pile(undefined, L4.gx).length, 0);
});

test('no chest of the pile stands at or behind the gate-side wall', () => {
  for (const L of [L0, L4]) {
    for (const c of Art.chests.pile([0, 0, 0, 0, 0], L.gx)) assert.ok(c.x > L.gx + 2, `chest at x ${c.x}, gate ${L.gx}`);
  }
});

test('drilling figures stand at least two pixels apart across and between rows', () => {
  const Art = require('../../web/assets/js/fortress-art.js');
  for (let tier = 2; tier < 8; tier++) {
    const L = Art.layout(tier, false);
    const s = Art.sketch({ tier });
    const f = P.drill({ troops: 36 }, P.drillGround(tier, L.inner, L.zoom), 0);
    // No two figures closer than two pixels across, or than a figure's
    // height in the same pixel column.
    const px = f.map((p) => s.at(p.x, p.y, 0).map(Math.round));
    for (let i = 0; i < px.length; i++) {
      for (let j = i + 1; j < px.length; j++) {
        const dx = Math.abs(px[i][0] - px[j][0]);
        const dy = Math.abs(px[i][1] - px[j][1]);
        if (dx === 0 && dy === 0) continue; // a shared place: the ranks wrap
        assert.ok(dx >= 2 || dy >= 3, `tier ${tier}: figures ${i} and ${j} ${dx} × ${dy} px apart`);
      }
    }
    for (const p of f) assert.ok(Math.max(Math.abs(p.x - 40), Math.abs(p.y - 40)) < L.yard, `tier ${tier}: figure in the yard`);
  }
});

test('the yard piece and the pet show at every tier, not hidden behind walls or stakes', () => {
  const { fresh } = require('./support.js');
  const Art = require('../../web/assets/js/fortress-art.js');
  const changed = (a, b) => {
    let n = 0;
    for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
    return n;
  };
  const frames = [0, 40, 80, 120, 160, 200, 240, 280];
  const pictures = (view) => frames.map((frame, k) => Buffer.from((k ? Art.render : fresh)({ ...view, frame }).data));
  for (let tier = 0; tier < 8; tier++) {
    const base = { tier, phase: 'day' };
    const plain = pictures(base);
    const pet = pictures({ ...base, deco: { pet: 'p-dog' } });
    const petPixels = frames.reduce((n, f, k) => n + changed(pet[k], plain[k]), 0) / frames.length;
    assert.ok(petPixels >= 6, `tier ${tier}: the dog shows ${petPixels} pixels`);
    const statue = changed(Buffer.from(fresh({ ...base, frame: 0, deco: { yard: 'y-knight' } }).data), plain[0]);
    assert.ok(statue >= 14 * Art.layout(tier, false).zoom ** 2, `tier ${tier}: the statue shows ${statue} pixels`);
  }
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { part, L4 } = require('./support.js');

const B = part('battle');
const gx = L4.gx;

test('many() grows with the logarithm of the troops and stops at its maximum', () => {
  const cases = [
    // [troops, factor, max, shown]
    [0, 1.6, 12, 0], [1, 1.6, 12, 2], [4, 1.6, 12, 3], [60, 1.6, 12, 7],
    [374, 1.6, 12, 11], [375, 1.6, 12, 12], [1e6, 1.6, 12, 12],
    [1, 1, 4, 1], [1, 2.5, 16, 2], [-3, 2.5, 16, 0],
  ];
  for (const [k, f, max, want] of cases) assert.equal(B.many(k, f, max), want, `many(${k}, ${f}, ${max})`);
});

test('the camp shows from 35 % of the interval and creeps toward the gate', () => {
  const cases = [
    // [approach, enemies, front x, standard]
    [null, null],
    [{ p: 0.34 }, null],
    [{ p: 0.35 }, 3, gx + 30, false],
    [{ p: 0.35, boss: true }, 3, gx + 30, true],
    [{ p: 0.6 }, 5, gx + 30 - 20 * (0.25 / 0.65), false],
    [{ p: 0.7 }, 6, gx + 30 - 20 * (0.35 / 0.65), true],
    [{ p: 1 }, 9, gx + 10, true],
  ];
  for (const [approach, n, x0, standard] of cases) {
    const c = B.camp(approach, gx);
    if (n === null) { assert.equal(c, null, JSON.stringify(approach)); continue; }
    assert.equal(c.enemies.length, n, JSON.stringify(approach));
    assert.ok(Math.abs(c.enemies[0].x - x0) < 1e-9);
    assert.equal(!!c.standard, standard, JSON.stringify(approach));
  }
});

test('a boss wave is led by the boss or the Frost King, under its own standard', () => {
  assert.equal(B.camp({ p: 0.5, boss: true }, gx).enemies[0].kind, 'boss');
  const frost = B.camp({ p: 0.5, boss: true, frost: true }, gx);
  assert.equal(frost.enemies[0].kind, 'frost');
  assert.equal(frost.standard.key, 'fk0');
  assert.ok(frost.enemies.slice(1).every((e) => e.kind === 'goblin'));
});

test('enemies advance, thin out and flee on a won battle, press the gate on a lost one', () => {
  const at = (t, won, boss) => B.battleEnemies({ t, won, boss }, gx, 0);
  assert.equal(at(0, true).length, 9);
  assert.equal(at(0, true, true).length, 6);
  assert.equal(at(0.59, true).length, 9);
  const standing = (list) => list.filter((e) => !e.fallen);
  assert.equal(standing(at(0.59, true)).length, 9);
  assert.equal(standing(at(0.6, true)).length, 6, 'every third falls from 60 %');
  assert.equal(at(0.6, true).length, 9, 'the fallen stay on the road');
  assert.equal(standing(at(1, true)).filter((e) => e.x < gx + 20).length, 0, 'the rest have fled');
  assert.equal(standing(at(0.6, false)).length, 9, 'a lost battle keeps them all');
  assert.equal(at(0.6, true, true)[0].kind, 'boss', 'the boss never drops out');
  const start = at(0, true)[0].x;
  const held = at(0.5, true)[0].x;
  assert.ok(start > held, 'they advance toward the gate');
  assert.ok(Math.abs(at(1, true)[0].x - (gx + B.LINE + 40)) < 1e-9, 'fled 40 units up the road');
  assert.ok(Math.abs(at(1, false)[0].x - (gx + B.LINE - 8)) < 1e-9, 'pressed 8 units toward the gate');
});

test('the sortie, stones, arrows and clash follow the troops the castle has', () => {
  const none = { archer: 5, catapult: 2 };
  assert.deepEqual(B.sortie(none, 0.5, gx), []);
  assert.deepEqual(B.clash(none, 7), []);
  assert.deepEqual(B.arrows({ militia: 9 }, 0, gx, null), []);
  assert.deepEqual(B.stones({ militia: 9 }, 0, gx), []);
  assert.equal(B.sortie({ militia: 1 }, 0.5, gx).length, 2);
  assert.equal(B.stones({ catapult: 1 }, 0, gx).length, 1);
  assert.equal(B.arrows({ archer: 1 }, 0, gx, null).length, 2);
  assert.deepEqual(B.sortie({ militia: 60 }, 0.29, gx), [], 'no sortie before 30 %');
  assert.deepEqual(B.sortie({ militia: 60 }, 0.86, gx), [], 'back inside after 85 %');
});

test('the sortie fills its looks in melee order, the rest militia', () => {
  const looks = B.sortie({ paladin: 10, knight: 10, spear: 0, militia: 40 }, 0.5, gx).map((s) => s.body);
  assert.equal(looks.length, B.many(60, 1.6, 12));
  assert.deepEqual(looks, ['pal', 'kni', 'mil', 'mil', 'mil', 'mil', 'mil']);
});

test('arrows leave from the outer walk where the castle has two', () => {
  const patrol = { z: 5, r: 15, inset: 0.9, outer: { z: 4, r: 23, inset: 0.9 } };
  assert.equal(B.arrows({ archer: 4 }, 0, gx, patrol)[0].from[2], 5);
  assert.equal(B.arrows({ archer: 4 }, 0, gx, { z: 5, r: 15, inset: 0.9 })[0].from[2], 6);
  assert.equal(B.arrows({ archer: 4 }, 0, gx, null)[0].from[2], 4);
});

test('the clash is the same for the same frame and moves with the frame', () => {
  const u = { militia: 30 };
  assert.deepEqual(B.clash(u, 12), B.clash(u, 12));
  assert.notDeepEqual(B.clash(u, 12), B.clash(u, 13));
  for (const d of B.clash(u, 12)) assert.ok(Math.abs(d.dx) <= 5 && Math.abs(d.dy) <= 3);
});

test('the own dead lie from 55 % on, coloured by the melee kinds present', () => {
  assert.deepEqual(B.ownDead({ t: 0.54, fallen: 3 }, { militia: 5 }), []);
  assert.deepEqual(B.ownDead({ t: 0.9, fallen: 0 }, { militia: 5 }), []);
  assert.equal(B.ownDead({ t: 0.9, fallen: 30 }, { militia: 5 }).length, 8);
  const mixed = B.ownDead({ t: 0.9, fallen: 4 }, { knight: 1, militia: 5 }).map((d) => d.body);
  assert.deepEqual(mixed, ['kni', 'mil', 'kni', 'mil']);
  assert.deepEqual(B.ownDead({ t: 0.9, fallen: 1 }, { archer: 3 }).map((d) => d.body), ['arc']);
});

test('a lost battle flashes the gate from 80 %, fading to nothing', () => {
  const cases = [[0.79, false, 0], [0.8, false, 0.5], [0.9, false, 0.25], [1, false, 0], [0.9, true, 0]];
  for (const [t, won, k] of cases) assert.ok(Math.abs(B.gateFlash({ t, won }) - k) < 1e-9, `t ${t}`);
});

test('a view without units counts every troop as militia', () => {
  assert.deepEqual(B.unitCounts({ troops: 7 }), { militia: 7 });
  assert.deepEqual(B.unitCounts({ troops: 7, units: { archer: 7 } }), { archer: 7 });
});

test('the chest pile stands off the battle line: no chest covers the road where the fight is', () => {
  const Art = require('../../web/assets/js/fortress-art.js');
  for (let tier = 0; tier < 8; tier++) {
    const s = Art.sketch({ tier });
    const L = s.L;
    // The fight's stretch of road, from the gate to the far end of the enemies' line, in pixels.
    const [x0] = s.at(L.gx, 42.3, 0);
    const [x1] = s.at(L.gx + B.LINE + 2.6, 37.7, 0);
    for (const c of Art.chests.pile([0, 0, 0, 0, 0], L.gx)) {
      const [px, py] = s.at(c.x, c.y, 0);
      const left = Math.round(px - 4);
      const [, roadTop] = s.at(c.x - (c.y - 37.7), 37.7, 0);
      const clearX = left > x1;
      assert.ok(clearX, `tier ${tier}: chest at ${left} px, fight up to ${Math.round(x1)} px (from ${Math.round(x0)})`);
      assert.ok(py <= roadTop, `tier ${tier}: chest foot ${py} px stays above the road's north edge ${roadTop}`);
      assert.ok(left >= 0 && left + 9 <= Art.W, `tier ${tier}: chest inside the picture`);
    }
  }
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { part } = require('./support.js');

const S = part('sky');
const A = part('animals');
const spots = Array.from({ length: 20 }, (_, i) => [10 + 2.5 * i, 60 + (i % 3)]);

test('fireflies need a meadow spot: none without, ten with', () => {
  assert.deepEqual(S.fireflies([], 0), []);
  assert.deepEqual(S.fireflies(undefined, 0), []);
  assert.equal(S.fireflies(spots, 0).length, 10);
  assert.equal(S.fireflies([[5, 5]], 3).length, 10);
});

test('birds cross for 16 s of every minute, three to five in a V', () => {
  for (let c = 0; c < 20; c++) {
    const flight = S.birds(600 * c);
    assert.ok(flight.length >= 3 && flight.length <= 5);
    assert.equal(S.birds(600 * c + 160), null);
    const lead = flight[0];
    for (const b of flight.slice(1)) assert.ok(Math.abs(b.x - lead.x) >= 4, 'followers trail the leader');
  }
});

test('snowflakes stay within the picture band and drift as they fall', () => {
  for (const frame of [0, 17, 5000]) {
    const flakes = S.snowflakes(frame);
    assert.equal(flakes.length, 90);
    for (const f of flakes) assert.ok(f.y >= -4 && f.y < 124 && f.x >= -10 && f.x < 202, `${f.x},${f.y}`);
  }
  assert.notDeepEqual(S.snowflakes(1), S.snowflakes(2));
});

test('hares and deer come out only when calm', () => {
  const cases = [
    [{}, true], [{ approach: { p: 0.6 } }, true], [{ approach: { p: 0.61 } }, false],
    [{ anim: { type: 'wave', t: 0.1 } }, false], [{ anim: { type: 'repair', t: 0 } }, true],
  ];
  for (const [view, calm] of cases) assert.equal(A.calm(view), calm, JSON.stringify(view));
});

test('hares by the number of spots, at most four, near their spots', () => {
  const cases = [[0, 0], [1, 1], [7, 1], [8, 2], [24, 4], [100, 4]];
  for (const [n, want] of cases) assert.equal(A.hareCount(Array(n).fill([0, 0])), want, `${n} spots`);
  for (let frame = 0; frame < 300; frame += 7) {
    for (const h of A.hares(spots, frame)) {
      const d = Math.min(...spots.map(([x, y]) => Math.max(Math.abs(x - h.x), Math.abs(y - h.y))));
      assert.ok(d <= 1.06, `hare ${d} from a spot`);
      assert.ok(h.z >= 0 && h.z <= 0.8);
    }
  }
});

test('a deer walks in, grazes for 6 s at its spot and walks on', () => {
  assert.equal(A.deer([], 0), null);
  assert.equal(A.deer(spots, 420), null);
  const at = (f) => A.deer(spots, f);
  const spot = [at(200).x, at(200).y];
  assert.ok(at(200).grazing && !at(100).grazing);
  assert.ok(Math.abs(Math.hypot(at(0).x - spot[0], at(0).y - spot[1]) - 10) < 1e-9);
  assert.ok(Math.abs(Math.hypot(at(419).x - spot[0], at(419).y - spot[1]) - 10) < 0.1);
});

test('skaters and ducks keep to the ring and off the bridge', () => {
  for (let frame = 0; frame < 1000; frame += 13) {
    for (const p of [...A.skaters(26.7, frame), ...A.ducks(26.7, frame)]) {
      assert.ok(Math.abs(Math.max(Math.abs(p.x - 40), Math.abs(p.y - 40)) - 26.7) < 1e-9);
      assert.ok(!(p.x > 40 && Math.abs(p.y - 40) < 2.3), 'not on the bridge');
    }
  }
});

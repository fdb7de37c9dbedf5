'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, json, drawsBetween } = require('../support');

test('rand is mulberry32: the first numbers from rng 1', () => {
  const s = { rng: 1 };
  const want = [
    [0.6270739405881613, 2693262067],
    [0.002735721180215478, 11749833],
    [0.5274470399599522, 2265367787],
  ];
  for (const [x, n] of want) {
    const got = F.rand(s);
    assert.equal(got, x);
    assert.equal(got * 4294967296, n);
  }
  assert.equal(s.rng, (1 + 3 * 0x6d2b79f5) >>> 0);
});

test('rand stays an unsigned 32-bit state and a number in [0, 1)', () => {
  for (const start of [0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0x92d68ca2]) {
    const s = { rng: start };
    for (let i = 0; i < 1000; i++) {
      const x = F.rand(s);
      assert.ok(x >= 0 && x < 1);
      assert.ok(Number.isInteger(s.rng) && s.rng >= 0 && s.rng <= 0xffffffff);
    }
  }
});

test('create normalises the seed to unsigned 32 bits, 0 becoming 1, before the map shuffle', () => {
  const one = json(F.create(1, T0));
  const cases = [
    [0, 1],
    [4294967296, 1],
    [-1, 4294967295],
    [4294967297, 1],
    [4294967295 + 4294967296, 4294967295],
    [-4294967296, 1],
  ];
  for (const [seed, as] of cases) {
    assert.equal(json(F.create(seed, T0)), json(F.create(as, T0)), `seed ${seed}`);
    // The map was shuffled from the normalised seed: the same as shuffling from it directly.
    const g = { rng: as };
    assert.deepEqual(F.create(seed, T0).map, F.makeMap(g), `map of seed ${seed}`);
  }
  assert.equal(json(F.create(0, T0)), one);
  assert.notEqual(json(F.create(2, T0)), one);
});

test('create draws exactly the 63 numbers of the map shuffle', () => {
  for (const seed of [1, 2, 99, 4294967295]) {
    const s = F.create(seed, T0);
    assert.equal(drawsBetween(seed, s.rng), 63, `seed ${seed}`);
  }
});

test('the same seed and inputs give byte-identical states and events', () => {
  function play(seed) {
    const s = F.create(seed, T0);
    const log = [];
    let now = T0;
    for (let i = 0; i < 4000; i++) {
      now += i % 500 === 499 ? 3 * 3600 * 1000 : 250 + (i % 7) * 40;
      if (i % 300 === 0) {
        F.autoTrain(s);
        for (const id of ['market', 'barracks', 'wall', 'forge', 'tower']) F.build(s, id);
        F.startTier(s);
      }
      log.push(F.input(s, { keys: 4 + (i % 5), clicks: i % 3, meters: 0.3 }, now));
    }
    return json(s) + json(log);
  }
  const a = play(7);
  assert.equal(a, play(7));
  assert.notEqual(a, play(8));
  assert.ok(a.includes('"type":"wave"'), 'the run fought waves');
});

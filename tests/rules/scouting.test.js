'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, near, rngWhere, JUNE } = require('../support');

test('tileCost: 5 for the first tile, 131 for the 64th, 4352 for the map', () => {
  assert.equal(F.tileCost(0), 5);
  assert.equal(F.tileCost(1), 7);
  assert.equal(F.tileCost(63), 131);
  let sum = 0;
  for (let i = 0; i < 64; i++) sum += F.tileCost(i);
  assert.equal(sum, 4352);
});

test('the map holds the tile kinds by their counts and the shuffle takes 63 draws', () => {
  const s = fresh(JUNE, 7);
  const counts = {};
  for (const t of s.map.tiles) counts[t] = (counts[t] || 0) + 1;
  assert.deepEqual(counts, { vein: 12, ruins: 8, bandits: 10, village: 8, forest: 26 });
  const probe = { rng: 7 };
  const m = F.makeMap(probe);
  assert.deepEqual(m.tiles, s.map.tiles);
});

// Trips made by `meters` after `doneMeters` metres of the day, before bonuses.
function tripsAfter(doneMeters, meters) {
  const s = fresh(JUNE);
  s.relicSince = 0;
  s.today.meters = doneMeters;
  F.scout(s, meters, []);
  return s.today.trips;
}

test('trip fatigue at its boundaries', () => {
  const rows = [
    // [metres done today, metres now, trips]
    [0, 300, 30],
    [300, 600, 30],
    [900, 10, 0.2],
    [5000, 100, 2],
    [200, 200, 10 + 5], // split at 300 m
    [800, 200, 5 + 2], // split at 900 m
    [0, 1000, 30 + 30 + 2], // both boundaries in one batch
    [0, 0, 0],
    [0, -50, 0],
  ];
  for (const [done, m, trips] of rows) assert.ok(near(tripsAfter(done, m), trips), `${done} + ${m} m`);
});

test('scouting relics and the scout gear bonus multiply trips', () => {
  const s = fresh(JUNE);
  s.relics = ['old-map', 'compass-rose', 'star-chart'];
  s.hero.eq.boots = { slot: 'boots', r: 4, lv: 1, q: 1.1, leg: 'windstriders' };
  F.scout(s, 100, []);
  assert.ok(near(s.today.trips, 10 * (1 + 0.35 + 1)));
});

test('the input step scouts the metres, then records them for the day', () => {
  const s = fresh(JUNE);
  F.input(s, { meters: 300 }, JUNE + 1000);
  F.input(s, { meters: 600 }, JUNE + 2000);
  assert.ok(near(s.today.trips, 60));
  assert.equal(s.today.meters, 900);
  assert.equal(s.totals.meters, 900);
});

function mapState(tiles) {
  const s = fresh(JUNE);
  s.map.tiles = tiles.concat(Array(64 - tiles.length).fill('vein'));
  return s;
}

test('one input that completes several tiles uncovers each, in order, with its event', () => {
  const s = mapState(['vein', 'village', 'forest', 'ruins']);
  const ev = [];
  F.scout(s, 210, ev); // 5 + 7 + 9 trips
  const tiles = ev.filter((e) => e.type === 'tile');
  assert.deepEqual(tiles, [
    { type: 'tile', tile: 'vein', index: 0 },
    { type: 'tile', tile: 'village', index: 1 },
    { type: 'tile', tile: 'forest', index: 2, gold: 204 }, // the vein already counts
  ]);
  assert.equal(s.map.explored, 3);
  assert.ok(near(s.map.progress, 0));
  assert.ok(near(s.map.goldBonus, 0.02));
  assert.equal(s.map.slotBonus, 3);
  assert.equal(s.gold, 204);

  // ruins: the relic's event precedes the tile's
  const ev2 = [];
  F.scout(s, 110, ev2); // 11 trips (the day's metres are recorded by the input step, still 0 here)
  const kinds = ev2.map((e) => e.type);
  assert.deepEqual(kinds.slice(-2), ['relic', 'tile']);
  assert.equal(ev2[ev2.length - 2].why, 'ruins');
  assert.equal(s.relicSince, 0);
});

test('a finished map stays finished and keeps no progress', () => {
  const s = fresh(JUNE);
  s.map.explored = 63;
  s.map.progress = 130;
  s.map.tiles[63] = 'vein';
  const ev = [];
  F.scout(s, 50, ev);
  assert.equal(s.map.explored, 64);
  assert.equal(s.map.progress, 0);
  F.scout(s, 500, ev);
  assert.equal(s.map.explored, 64);
  assert.equal(s.map.progress, 0);
  assert.equal(ev.filter((e) => e.type === 'tile').length, 1);
});

test('a won bandit fight pays gold and unlocks its achievement', () => {
  const s = mapState(['bandits']);
  s.troops = { militia: 5000 };
  s.rng = rngWhere((x) => x > 0.01, 1);
  // the 5 crossings draw first, then the fight
  const ev = [];
  F.scout(s, 50, ev);
  const tile = ev.find((e) => e.type === 'tile');
  assert.equal(tile.won, true);
  const g = Math.round((F.tierThreat(s) / (1 + F.CFG.heroExpect[0])) * 12 * F.goldPerKey(s));
  assert.equal(tile.gold, g);
  assert.equal(s.gold, g);
  assert.ok(ev.some((e) => e.type === 'ach' && e.id === 'bandits'));
  assert.ok(s.ach.bandits !== undefined);
});

test('a lost bandit fight changes nothing but the tile', () => {
  const s = mapState(['bandits']);
  s.troops = {};
  s.hero.eq.weapon = null;
  s.hero.eq.armor = null;
  s.relicSince = 0;
  // No relic from the five crossings, so only the tile and the draws differ.
  let seed = 1;
  let ev;
  let t;
  for (;; seed++) {
    t = JSON.parse(JSON.stringify(s));
    t.rng = seed;
    ev = [];
    F.scout(t, 50, ev);
    if (!ev.some((e) => e.type === 'relic')) break;
  }
  const tile = ev.find((e) => e.type === 'tile');
  assert.deepEqual(tile, { type: 'tile', tile: 'bandits', index: 0, won: false });
  for (const key of ['gold', 'troops', 'wounded', 'buildings', 'hero', 'ach', 'relics', 'wave', 'blood', 'totals']) {
    assert.equal(json(t[key]), json(s[key]), key);
  }
  assert.equal(t.map.explored, 1);
  assert.equal(ev.length, 1);
});

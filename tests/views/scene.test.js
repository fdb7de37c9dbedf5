'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, T0, clone } = require('../support/index.js');
const Scene = require('../../web/views/scene.js');

const NIGHT = new Date(2026, 5, 10, 23, 30).getTime();
const MIDWINTER = new Date(2026, 11, 28, 12, 0).getTime();

// State changes and the record fields they must give; fields not named keep the fresh castle's values.
const CASES = [
  ['a fresh castle', () => {}, T0, {
    tier: 0, build: false, site: null, stock: 0, relics: [], flow: false, winter: false, sets: [], phase: 'day',
    troops: 3, units: { militia: 3 }, anim: null, chests: [1], blood: 0, fallen: 0,
  }],
  ['gold toward the next section piles material', (s) => { s.gold = Math.ceil(0.6 * F.sectionCost(s)); }, T0, { stock: 2 }],
  ['piles stop at four', (s) => { s.gold = 10 * F.sectionCost(s); }, T0, { stock: 4 }],
  ['no piles while a tier is being built', (s) => { s.gold = 1e9; s.build = { tier: 1, days: 0 }; }, T0, { stock: 0, build: true }],
  ['no piles at the last tier', (s) => { s.gold = 1e12; s.tier = 7; }, T0, { stock: 0, tier: 7 }],
  ['an open site counts the sections of its tier', (s) => { s.tier = 2; s.site = { tier: 3, laid: 2 }; }, T0, { site: { laid: 2, of: 4 } }],
  ['relics by their one effect, several effects as all', (s) => { s.relics = ['broken-crown', 'wolf-banner', 'first-key']; }, T0, { relics: ['gold', 'power', 'all'] }],
  ['a Midwinter gift is marked, other chests are their rarity', (s) => { s.chest.queue = [{ r: 2, why: 'winter' }, { r: 0, why: 'found' }]; }, T0, { chests: [{ r: 2, gift: true }, 0] }],
  ['the Champion away shows no Champion', (s) => { s.exp = { run: { party: ['hero'] } }; }, T0, { hero: null }],
  ['fast typing is Forge Fire', (s) => { s.keyRate = F.CFG.flowRate; }, T0, { flow: true }],
  ['blood and the fallen', (s) => { s.blood = 0.4; s.totals.fallen = 7; }, T0, { blood: 0.4, fallen: 7 }],
  ['night by the local clock', () => {}, NIGHT, { phase: 'night' }],
  ['Midwinter', () => {}, MIDWINTER, { winter: true }],
  ['an armistice has no approaching wave', (s) => {
    s.buildings.market = { lvl: 3, cond: 1, repair: 0 };
    s.buildings.wall = { lvl: 3, cond: 2, repair: 0 };
  }, T0, { approach: null }],
];

test('view record: a table of states and the record they give', () => {
  const base = Scene.viewRecord(fresh(), T0, { lon: 0 });
  for (const [name, change, now, want] of CASES) {
    const s = fresh();
    change(s);
    const rec = Scene.viewRecord(s, now, { lon: 0, frame: 12 });
    assert.equal(rec.frame, 12, name);
    for (const [k, v] of Object.entries(want)) assert.deepEqual(rec[k], v, name + ': ' + k);
    assert.deepEqual(Object.keys(rec).sort(), Object.keys(base).sort(), name + ': the same fields');
  }
});

test('view record: the Champion by worn rarity, empty slots −1, legendary pieces flagged', () => {
  const s = fresh();
  s.hero.eq = { weapon: { slot: 'weapon', r: 3 }, armor: null, helm: { slot: 'helm', r: 4, leg: 'first-crown' }, shield: null };
  assert.deepEqual(Scene.viewRecord(s, T0).hero, { armor: -1, helm: 4, weapon: 3, shield: -1, legend: true });
});

test('view record: a copy the scene can keep, and the pre-battle buildings when given', () => {
  const s = fresh();
  const before = clone(s);
  const rec = Scene.viewRecord(s, T0);
  rec.buildings.wall.lvl = 99;
  rec.deco.roof = 'r-gold';
  rec.units.militia = 0;
  assert.deepEqual(s, before);
  const old = { wall: { lvl: 4, cond: 0, repair: 0 } };
  assert.deepEqual(Scene.viewRecord(s, T0, { buildings: old }).buildings, { wall: { lvl: 4, cond: 0 } });
});

test('track previews: four fifths of the cap for leveled buildings, one-off buildings from their tier', () => {
  const v = Scene.trackView(2);
  assert.equal(v.thumb, true);
  assert.equal(v.phase, 'day');
  assert.deepEqual(v.buildings.market, { lvl: Math.round(0.8 * F.CFG.tiers[2].cap), cond: 0 });
  assert.deepEqual(v.buildings.siege, { lvl: 1, cond: 0 });
  assert.deepEqual(v.buildings.chapel, { lvl: 0, cond: 0 });
  assert.equal(Scene.thumbPixels(2).length, 140 * 105 * 4);
});

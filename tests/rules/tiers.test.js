'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, json, fresh, setLevels, assertFreshCastle } = require('../support');

const LEVELED = ['market', 'barracks', 'wall', 'forge'];
const BUILD_RELICS = ['mason-chisel', 'ivy-cornerstone', 'keystone'];

// Price of the next level of each levelled building at level `lvl` - 1.
function prices(s, lvl) {
  return LEVELED.map((id) => {
    s.buildings[id].lvl = lvl - 1;
    return F.buildingCost(s, id).gold;
  });
}

test('the tier table', () => {
  const rows = F.CFG.tiers.map((t) => [t.id, t.name, t.cap, t.cost, t.days, t.sections, t.part]);
  assert.deepEqual(rows, [
    ['palisade', 'Palisade', 5, 0, 0, undefined, undefined],
    ['motte', 'Motte', 10, 6000, 2, undefined, undefined],
    ['stone', 'Stone Keep', 16, 120000, 7, 3, undefined],
    ['fortress', 'Fortress', 23, 1200000, 21, 4, undefined],
    ['ringwall', 'Citadel: Ring Wall', 25, 3000000, 11, 3, 1],
    ['towers', 'Citadel: Outer Towers', 27, 3000000, 11, undefined, 2],
    ['spire', 'Citadel: Spire', 29, 3000000, 11, undefined, 3],
    ['citadel', 'Citadel', 30, 3000000, 12, undefined, 4],
  ]);
});

const PRICE_TABLE = [
    [1, 100, 150, 200, 300],
    [2, 275, 413, 550, 825],
    [5, 844, 1266, 1688, 2532],
    [6, 1605, 1583, 2110, 3166],
    [10, 4585, 3143, 4190, 6285],
    [11, 11380, 3793, 4863, 7294],
    [16, 42252, 14084, 14084, 16901],
    [17, 20640, 8929, 11905, 17858],
    [23, 99624, 33208, 33705, 50558],
    [24, 157784, 52595, 52595, 63114],
    [25, 205119, 68373, 68373, 82048],
    [30, 362903, 120968, 137947, 206920],
];

test('building prices within the cap do not depend on the tier', () => {
  const s = fresh();
  for (const [lvl, ...want] of PRICE_TABLE) {
    for (let t = 0; t < F.CFG.tiers.length; t++) {
      if (F.CFG.tiers[t].cap < lvl) continue;
      s.tier = t;
      assert.deepEqual(prices(s, lvl), want, `level ${lvl} at tier ${t}`);
    }
  }
});

test('levels above the cap double per level', () => {
  const s = fresh();
  const cases = [
    [0, 6, [2110, 3166, 4221, 6331]],
    [0, 7, [5126, 7689, 10252, 15378]],
    [7, 31, [725806, 255838, 341117, 511676]],
  ];
  for (const [tier, lvl, want] of cases) {
    s.tier = tier;
    assert.deepEqual(prices(s, lvl), want, `level ${lvl} at tier ${tier}`);
  }
  // From the Motte on, the Palisade's over-cap level costs its own ramp again.
  s.tier = 1;
  assert.deepEqual(prices(s, 6), [1605, 1583, 2110, 3166]);
});

test('the three building relics take 18 % off every price', () => {
  const s = fresh();
  s.relics = BUILD_RELICS.slice();
  assert.ok(Math.abs(F.relicFx(s, 'build') - 0.18) < 1e-12);
  s.tier = 0;
  s.buildings.market.lvl = 5;
  assert.equal(F.buildingCost(s, 'market').gold, 1730); // 2110.35 x 0.82 = 1730.49
  const once = ['tower', 'stable', 'siege', 'chapel'].map((id) => F.buildingCost(s, id).gold);
  assert.deepEqual(once, [820, 4100, 16400, 328000]);
  s.relics = ['keystone'];
  assert.equal(F.buildingCost(s, 'market').gold, 1942); // 2110.35 x 0.92 = 1941.5
  s.relics = [];
  assert.equal(F.buildingCost(s, 'market').gold, 2110);
});

test('with the three building relics every price of the table is 18 % lower, rounded once', () => {
  const s = fresh();
  s.tier = 7;
  s.relics = BUILD_RELICS.slice();
  for (const [lvl, ...plain] of PRICE_TABLE) {
    prices(s, lvl).forEach((p, i) => {
      // The table price is itself rounded, so the discounted one lies within a coin of 82 % of it.
      assert.ok(Math.abs(p - 0.82 * plain[i]) < 0.92, `${LEVELED[i]} level ${lvl}: ${p}`);
      assert.ok(Number.isInteger(p));
    });
  }
  s.tier = 0;
  const over = prices(s, 7);
  [5126, 7689, 10252, 15378].forEach((p, i) => assert.ok(Math.abs(over[i] - 0.82 * p) < 0.92, LEVELED[i]));
});

test('one-off buildings cost their base gold, open at their tier, and are built once', () => {
  const s = fresh();
  assert.deepEqual(['tower', 'stable', 'siege', 'chapel'].map((id) => F.buildingCost(s, id).gold), [1000, 5000, 20000, 400000]);
  const open = (tier) => ['market', 'tower', 'stable', 'siege', 'chapel'].map((id) => {
    s.tier = tier;
    return F.onceOpen(s, id);
  });
  assert.deepEqual(open(0), [true, true, false, false, false]);
  assert.deepEqual(open(1), [true, true, true, false, false]);
  assert.deepEqual(open(2), [true, true, true, true, false]);
  assert.deepEqual(open(3), [true, true, true, true, true]);
  s.tier = 0;
  s.gold = 1e7;
  assert.equal(F.canBuild(s, 'stable'), false, 'not open at the Palisade');
  assert.equal(F.build(s, 'tower'), true);
  assert.equal(s.buildings.tower.lvl, 1);
  assert.equal(s.gold, 1e7 - 1000);
  assert.equal(F.canBuild(s, 'tower'), false, 'already built');
  assert.equal(F.build(s, 'tower'), false);
  assert.equal(s.buildings.tower.lvl, 1);
});

test('build pays, raises the level and counts the day', () => {
  const s = fresh();
  s.gold = 1000;
  assert.equal(F.build(s, 'market'), true);
  assert.equal(F.build(s, 'market'), true);
  assert.equal(s.gold, 1000 - 100 - 275);
  assert.equal(s.buildings.market.lvl, 2);
  assert.equal(s.today.builds, 2);
  s.gold = 455;
  assert.equal(F.buildingCost(s, 'market').gold, 456);
  assert.equal(F.canBuild(s, 'market'), false, 'level 3 costs more');
  const before = json(s);
  assert.equal(F.build(s, 'market'), false);
  assert.equal(json(s), before);
});

test('a damaged or ruined building cannot be levelled; a ruined Wall keeps its level but gives no power', () => {
  const s = fresh();
  s.gold = 1e6;
  setLevels(s, { wall: 3 });
  const p3 = F.power(s);
  for (const cond of [1, 2]) {
    s.buildings.wall.cond = cond;
    s.buildings.wall.repair = F.CFG.repairActions[cond - 1];
    assert.equal(F.canBuild(s, 'wall'), false);
    assert.equal(F.build(s, 'wall'), false);
    assert.equal(s.buildings.wall.lvl, 3);
  }
  assert.equal(F.eff(s, 'wall'), 0);
  assert.ok(Math.abs(F.power(s) - p3 / 1.24) < 1e-9);
  s.buildings.wall.cond = 1;
  assert.equal(F.eff(s, 'wall'), 1.5);
});

test('sections: payments per tier', () => {
  const want = [
    // from tier, section price, sections
    [0, 6000, 1],
    [1, 40000, 3],
    [2, 300000, 4],
    [3, 1000000, 3],
    [4, 3000000, 1],
    [5, 3000000, 1],
    [6, 3000000, 1],
    [7, 0, 0],
  ];
  for (const [tier, price, sections] of want) {
    const s = fresh();
    s.tier = tier;
    assert.equal(F.sectionCost(s), price, `section after tier ${tier}`);
    if (!sections) {
      s.gold = 1e9;
      assert.equal(F.canStartTier(s), false, 'nothing after the Citadel');
      assert.equal(F.startTier(s), false);
      continue;
    }
    s.gold = price * sections + 7;
    for (let i = 1; i <= sections; i++) {
      assert.equal(F.startTier(s), true, `section ${i}`);
      if (i < sections) {
        assert.deepEqual(s.site, { tier: tier + 1, laid: i });
        assert.equal(s.build, null);
      }
    }
    assert.equal(s.site, null);
    assert.deepEqual(s.build, { tier: tier + 1, days: 0 });
    assert.equal(s.gold, 7);
    s.gold = 1e9;
    assert.equal(F.canStartTier(s), false, 'not while the build days count');
    const before = json(s);
    assert.equal(F.startTier(s), false);
    assert.equal(json(s), before);
  }
});

test('startTier refuses without the gold for the next section', () => {
  const s = fresh();
  s.tier = 1;
  s.gold = 39999;
  assert.equal(F.canStartTier(s), false);
  const before = json(s);
  assert.equal(F.startTier(s), false);
  assert.equal(json(s), before);
});

test('cap follows the tier', () => {
  const s = fresh();
  assert.deepEqual(F.CFG.tiers.map((t, i) => { s.tier = i; return F.cap(s); }), [5, 10, 16, 23, 25, 27, 29, 30]);
});

function citadel() {
  const s = fresh();
  s.tier = 7;
  s.gold = 123456;
  setLevels(s, { market: 30, barracks: 20, wall: 25, forge: 22, tower: 1, stable: 1, siege: 1, chapel: 1 });
  s.buildings.forge.cond = 1;
  s.buildings.forge.repair = 300;
  s.troops = { militia: 5, catapult: 100, paladin: 20 };
  s.wounded = [{ back: 5000, troops: { knight: 3 } }];
  s.wave = { n: 700, inTier: 400, progress: 1234, weakened: true, maxWon: 699, bossesWon: 57, frost: false };
  s.rested = 10;
  s.keyRate = 333;
  s.minute = { key: 5, raw: 99, active: true };
  s.relicSince = 42;
  s.fame = 2;
  s.prestiges = 2;
  s.blood = 0.4;
  s.levy = 120;
  s.relics = ['keystone', 'war-horn'];
  s.curios = { 'b-blue': 2 };
  s.exp = { free: true };
  s.ach = { rested: 1 };
  s.hero.eq.helm = { slot: 'helm', r: 3, lv: 900, q: 1.1, set: 'x' };
  s.hero.bag.push({ slot: 'boots', r: 2, lv: 700, q: 0.9 });
  s.totals.waves = 700;
  s.days.push(F.newDay(T0 - 86400000));
  return s;
}

test('prestige at the Citadel founds a new keep with more fame', () => {
  const s = citadel();
  const old = JSON.parse(json(s));
  const now = T0 + 5000;
  assert.equal(F.prestige(s, now), true);
  assert.equal(s.fame, 8); // 2 + 1 + 57 bosses / 10
  assert.equal(s.prestiges, 3);
  // Kept as they were.
  for (const key of ['relics', 'map', 'totals', 'ach', 'days', 'today', 'week', 'settings', 'rng', 'created', 'chest', 'curios', 'deco', 'winter', 'exp', 'blood', 'levy']) {
    assert.deepEqual(s[key], old[key], key);
  }
  // Fresh.
  assertFreshCastle(s);
  assert.equal(s.relicSince, 0);
  assert.equal(s.lastInput, now);
  assert.equal(s.v, 2);
  // Gear keeps rarity, set and quality; its level is the new castle's gear base.
  const items = [...Object.values(s.hero.eq).filter(Boolean), ...s.hero.bag];
  assert.equal(items.length, 4);
  for (const it of items) assert.equal(it.lv, 0.75);
  assert.deepEqual(s.hero.eq.helm, { slot: 'helm', r: 3, lv: 0.75, q: 1.1, set: 'x' });
  assert.deepEqual(s.hero.bag[0], { slot: 'boots', r: 2, lv: 0.75, q: 0.9 });
  assert.deepEqual(Object.keys(s), Object.keys(old));
});

test('prestige below the Citadel refuses and changes nothing', () => {
  for (let tier = 0; tier < 7; tier++) {
    const s = citadel();
    s.tier = tier;
    s.build = tier === 6 ? { tier: 7, days: 11 } : null;
    const before = json(s);
    assert.equal(F.prestige(s, T0 + 1), false, `tier ${tier}`);
    assert.equal(json(s), before);
  }
});

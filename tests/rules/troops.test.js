'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, json, fresh, setLevels } = require('../support');

const near = (a, b) => Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(b));

test('the unit table', () => {
  assert.deepEqual(
    F.CFG.units.map((u) => [u.id, u.name, u.gold, u.power, u.barracks, u.needs || null, !!u.elite]),
    [
      ['militia', 'Militia', 50, 1, 0, null, false],
      ['spear', 'Spearman', 200, 4, 2, null, false],
      ['archer', 'Archer', 600, 12, 4, 'tower', false],
      ['knight', 'Knight', 2500, 45, 7, 'stable', false],
      ['catapult', 'Catapult', 9000, 160, 10, 'siege', false],
      ['paladin', 'Paladin', 10000, 250, 15, 'chapel', true],
    ]
  );
});

test('unitCost, with and without the training relic', () => {
  const s = fresh();
  const ids = F.CFG.units.map((u) => u.id);
  assert.deepEqual(ids.map((id) => F.unitCost(s, id)), [50, 200, 600, 2500, 9000, 10000]);
  s.relics = ['war-horn'];
  assert.deepEqual(ids.map((id) => F.unitCost(s, id)), [46, 184, 552, 2300, 8280, 9200]);
});

test('unitUnlocked: Barracks level and a building that is not ruined', () => {
  const cases = [
    // barracks lvl, tower lvl, tower cond, archer unlocked
    [3, 1, 0, false],
    [4, 0, 0, false],
    [4, 1, 0, true],
    [4, 1, 1, true], // a damaged Tower still serves
    [4, 1, 2, false], // a ruined one locks the Archer
  ];
  for (const [bar, tower, cond, want] of cases) {
    const s = fresh();
    setLevels(s, { barracks: bar, tower });
    s.buildings.tower.cond = cond;
    assert.equal(F.unitUnlocked(s, 'archer'), want, `${bar}/${tower}/${cond}`);
  }
  // The Barracks level counts, not its effective level.
  const s = fresh();
  setLevels(s, { barracks: 2 });
  s.buildings.barracks.cond = 2;
  assert.equal(F.unitUnlocked(s, 'spear'), true);
  assert.equal(F.unitUnlocked(s, 'militia'), true);
});

test('slots: a damaged Barracks at level 3 gives 17.5; 17 troops are not full, 18 are', () => {
  const s = fresh();
  setLevels(s, { barracks: 3 });
  s.buildings.barracks.cond = 1;
  s.buildings.barracks.repair = 400;
  assert.equal(F.slots(s), 17.5);
  s.map.slotBonus = 3;
  assert.equal(F.slots(s), 20.5);
  s.map.slotBonus = 0;
  s.gold = 1000;
  s.troops = { militia: 17 };
  assert.equal(F.train(s, 'militia', 5), 1, 'one more fits');
  assert.equal(s.troops.militia, 18);
  assert.equal(F.train(s, 'militia', 1), 0, 'full: nothing weaker to replace');
  assert.equal(s.gold, 950);
});

test('train fills free slots, then replaces weaker troops in table order', () => {
  // Full slots of Spearmen, training Spearmen: nothing weaker, nothing trained.
  let s = fresh();
  setLevels(s, { barracks: 4, tower: 1 });
  s.troops = { spear: 30 };
  s.gold = 10000;
  let before = json(s);
  assert.equal(F.train(s, 'spear', 3), 0);
  assert.equal(json(s), before, 'a refused training changes nothing');

  // Training Archers replaces militia first, then Spearmen, while gold lasts.
  s = fresh();
  setLevels(s, { barracks: 4, tower: 1 });
  s.troops = { militia: 2, spear: 28 };
  s.gold = 600 * 4 + 599;
  assert.equal(F.train(s, 'archer', 10), 4);
  assert.deepEqual(s.troops, { militia: 0, spear: 26, archer: 4 });
  assert.equal(s.gold, 599);
  assert.equal(s.today.trained, 4);

  // Wounded troops hold their slots: training a Spearman dismisses a militia.
  s = fresh();
  setLevels(s, { barracks: 2 });
  s.buildings.barracks.cond = 2; // ruined: 10 slots, Spearman still open
  s.troops = { militia: 8 };
  s.wounded = [{ back: 100, troops: { militia: 2 } }];
  s.gold = 200;
  assert.equal(F.train(s, 'spear'), 1);
  assert.deepEqual(s.troops, { militia: 7, spear: 1 });
  assert.equal(s.gold, 0);
});

test('train counts today and defaults to one', () => {
  const s = fresh();
  s.gold = 500;
  assert.equal(F.train(s, 'militia'), 1);
  assert.equal(F.train(s, 'militia', 3), 3);
  assert.equal(s.today.trained, 4);
  assert.equal(s.troops.militia, 7);
  assert.equal(s.gold, 300);
  assert.equal(F.train(s, 'militia', 100), 3, 'the slots run out first');
  assert.equal(s.troops.militia, 10);
});

test('autoTrain: the fill button', () => {
  const cases = [
    {
      name: 'three Spearmen, then two militia',
      levels: { barracks: 2 }, troops: { militia: 3 }, gold: 700,
      troopsAfter: { militia: 5, spear: 3 }, goldAfter: 0,
    },
    {
      name: 'replaces the weakest while three prices remain',
      levels: { barracks: 2 }, troops: { militia: 20 }, gold: 1000,
      // 1000 ≥ 600: replace; 800 ≥ 600: replace; 600 ≥ 600: replace; 400 < 600: stop.
      troopsAfter: { militia: 17, spear: 3 }, goldAfter: 400,
    },
    {
      name: 'nothing weaker to replace',
      levels: { barracks: 2 }, troops: { spear: 20 }, gold: 5000,
      troopsAfter: { spear: 20 }, goldAfter: 5000,
    },
    {
      name: 'too poor for anything',
      levels: {}, troops: { militia: 3 }, gold: 49,
      troopsAfter: { militia: 3 }, goldAfter: 49,
    },
    {
      name: 'no more than 200 passes',
      levels: { barracks: 100 }, troops: {}, gold: 1e6,
      troopsAfter: { spear: 200 }, goldAfter: 1e6 - 200 * 200,
    },
  ];
  for (const c of cases) {
    const s = fresh();
    setLevels(s, c.levels);
    s.troops = c.troops;
    s.gold = c.gold;
    assert.equal(F.autoTrain(s), undefined);
    assert.deepEqual(s.troops, c.troopsAfter, c.name);
    assert.equal(s.gold, c.goldAfter, c.name);
  }
});

test('power: troops and Champion times Wall, Forge, relics, fame and the freed land', () => {
  const s = fresh();
  s.troops = { militia: 10, spear: 5 };
  assert.ok(near(F.troopRaw(s), 30));
  assert.ok(near(F.heroRaw(s), 1.05));
  setLevels(s, { wall: 5, forge: 4 });
  s.relics = ['dragon-scale'];
  s.fame = 2;
  s.exp = { free: true };
  const mult = 1.4 * 1.2 * 1.05 * 1.1 * 1.1;
  assert.ok(near(F.powerMult(s), mult));
  assert.ok(near(F.power(s), 31.05 * mult));
  assert.ok(near(F.heroPower(s), 1.05 * mult));
  // The Champion away on an expedition adds nothing; the rest still counts.
  s.exp.run = { party: ['hero', 'x'] };
  assert.equal(F.heroAway(s), true);
  assert.equal(F.heroRaw(s), 0);
  assert.ok(near(F.power(s), 30 * mult));
  // Wounded troops add no power.
  s.wounded = [{ back: 9, troops: { spear: 100 } }];
  assert.ok(near(F.power(s), 30 * mult));
});

test('tierPower, the reference strength of each tier', () => {
  const want = [1543.5, 16767, 147744, 341936, 408240, 482393, 564825, 609280];
  want.forEach((p, t) => assert.ok(Math.abs(F.tierPower(t) - p) < 0.5, `tier ${t}: ${F.tierPower(t)}`));
  assert.deepEqual([0, 1, 2, 3, 4, 7].map(F.heroExpect), [1.1, 1.3, 1.5, 1.8, 1.8, 1.8]);
});

test('gearBase counts healthy and wounded troops, at least 1', () => {
  const cases = [
    [{ militia: 3 }, [], 0.75],
    [{}, [], 0.25],
    [{ spear: 10, archer: 2 }, [{ back: 1, troops: { knight: 1 } }], (40 + 24 + 45) * 0.25],
    [{ paladin: 4 }, [], 250],
  ];
  for (const [troops, wounded, want] of cases) {
    const s = fresh();
    s.troops = troops;
    s.wounded = wounded;
    assert.ok(near(F.gearBase(s), want), JSON.stringify(troops));
  }
});

test('edge is power against the tier reference', () => {
  const s = fresh();
  s.tier = 1;
  s.troops = { knight: 10 };
  assert.ok(near(F.edge(s), F.power(s) / 16767));
});

test('nextGoal: the next locked unit and the one step before it', () => {
  const goal = (setup) => {
    const s = fresh();
    setup(s);
    return F.nextGoal(s);
  };
  assert.deepEqual(goal((s) => setLevels(s, { barracks: 1 })), {
    reward: 'spear', step: { kind: 'build', id: 'barracks', lvl: 2, have: 0, need: 413, target: 2 },
  });
  assert.deepEqual(goal((s) => { setLevels(s, { barracks: 2 }); s.gold = 500; }), {
    reward: 'archer', step: { kind: 'build', id: 'barracks', lvl: 3, have: 500, need: 684, target: 4 },
  });
  assert.deepEqual(goal((s) => { setLevels(s, { barracks: 2 }); s.gold = 1000; }), {
    reward: 'archer', step: { kind: 'build', id: 'tower', lvl: 1, have: 1000, need: 1000 },
  });
  assert.deepEqual(goal((s) => { setLevels(s, { barracks: 4, tower: 1 }); s.gold = 2500; }), {
    reward: 'knight', step: { kind: 'tier', tier: 1, have: 2500, need: 6000, part: 1, parts: 1 },
  });
  assert.deepEqual(goal((s) => { setLevels(s, { barracks: 4, tower: 1 }); s.build = { tier: 1, days: 1 }; }), {
    reward: 'knight', step: { kind: 'days', tier: 1, have: 1, need: 2 },
  });
  // A ruined Tower: the repair step.
  assert.deepEqual(goal((s) => {
    setLevels(s, { barracks: 4, tower: 1 });
    Object.assign(s.buildings.tower, { cond: 2, repair: 1000, repairMax: 1200 });
  }), { reward: 'archer', step: { kind: 'repair', id: 'tower', have: 200, need: 1200 } });
  // At the Stone Keep without the Siege Yard and with the Barracks three levels short:
  // the Barracks has less left to go.
  assert.deepEqual(goal((s) => {
    s.tier = 2;
    setLevels(s, { barracks: 7, tower: 1, stable: 1 });
    s.gold = 0;
  }), { reward: 'catapult', step: { kind: 'build', id: 'barracks', lvl: 8, have: 0, need: 2290, target: 10 } });
  // With the Barracks at level 10 only the Siege Yard is missing.
  assert.deepEqual(goal((s) => {
    s.tier = 2;
    setLevels(s, { barracks: 10, tower: 1, stable: 1 });
    s.gold = 30000;
  }), { reward: 'catapult', step: { kind: 'build', id: 'siege', lvl: 1, have: 20000, need: 20000 } });
  // The Siege Yard not open at the Motte: the tier step, however close the Barracks is.
  assert.deepEqual(goal((s) => {
    s.tier = 1;
    setLevels(s, { barracks: 9, tower: 1, stable: 1 });
    s.gold = 1e6;
  }), { reward: 'catapult', step: { kind: 'tier', tier: 2, have: 40000, need: 40000, part: 1, parts: 3 } });
  // Every unit open: the next tier, sections counted.
  assert.deepEqual(goal((s) => {
    s.tier = 3;
    s.site = { tier: 4, laid: 1 };
    setLevels(s, { barracks: 15, tower: 1, stable: 1, siege: 1, chapel: 1 });
    s.gold = 2e6;
  }), { reward: 'tier', step: { kind: 'tier', tier: 4, have: 1e6, need: 1e6, part: 2, parts: 3 } });
  // Nothing left.
  assert.equal(goal((s) => {
    s.tier = 7;
    setLevels(s, { barracks: 15, tower: 1, stable: 1, siege: 1, chapel: 1 });
  }), null);
});

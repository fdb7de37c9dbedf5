'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0 } = require('../support');

// The test's own randomness, fixed so every run plays the same sequences.
const gen = { rng: 20261215 };
const rnd = () => F.rand(gen);
const int = (n) => Math.floor(rnd() * n);
const pickOf = (list) => list[int(list.length)];

const UNIT_IDS = F.CFG.units.map((u) => u.id);
const BUILDING_IDS = Object.keys(F.CFG.buildings);
const ODD_IDS = ['nope', '__proto__', 'toString', '', null];

function randomState() {
  const s = F.create(int(2 ** 32), T0 - int(30) * 86400000);
  s.tier = int(8);
  s.gold = pickOf([0, int(100), int(10000), int(1e6), int(1e8), rnd() * 5000]);
  for (const id of BUILDING_IDS) {
    const def = F.CFG.buildings[id];
    const b = s.buildings[id];
    b.lvl = def.once ? (rnd() < 0.5 ? 1 : 0) : int(F.cap(s) + 3);
    if (b.lvl > 0 && rnd() < 0.2) {
      b.cond = 1 + int(2);
      b.repair = b.repairMax = F.CFG.repairActions[b.cond - 1] * rnd();
    }
  }
  s.troops = {};
  for (const id of UNIT_IDS) if (rnd() < 0.5) s.troops[id] = int(40);
  if (rnd() < 0.3) s.wounded.push({ back: int(2000), troops: { militia: 1 + int(5) } });
  s.wave.n = 1 + int(300);
  s.wave.inTier = int(500);
  s.wave.progress = rnd() * 1500;
  s.wave.weakened = rnd() < 0.2;
  s.fame = int(4);
  s.rested = int(15001);
  s.keyRate = rnd() * 400;
  s.settings.repairFirst = rnd() < 0.5;
  if (rnd() < 0.3) s.relics = F.RELICS.filter(() => rnd() < 0.3).map((r) => r.id);
  if (s.tier < 7 && rnd() < 0.3) s.build = { tier: s.tier + 1, days: int(F.CFG.tiers[s.tier + 1].days) };
  else if (s.tier < 6 && rnd() < 0.2 && F.CFG.tiers[s.tier + 1].sections) s.site = { tier: s.tier + 1, laid: 1 };
  return s;
}

function randomCount() {
  return pickOf([1, 1, 1, 2, 3, 10, 100, 0, -1, 0.5, NaN, 1e9, Infinity, undefined]);
}

function randomStep() {
  return pickOf([250, 250, 250, 400, 1000, 0, -2000, 61000, 3600000 * 2.5, 86400000, 3 * 86400000 + int(86400000)]);
}

function randomInput() {
  const n = () => pickOf([0, int(10), int(100), int(5000), rnd() * 50, -3, NaN, 1e7]);
  return rnd() < 0.1 ? pickOf([{}, null, undefined]) : { keys: n(), clicks: n(), meters: pickOf([0, rnd() * 5, rnd() * 500]) };
}

const troopTotal = (s) => F.troopCount(s);

function checkState(s, what) {
  const text = JSON.stringify(s);
  // NaN and Infinity come back as null, undefined fields not at all: either breaks the equality.
  assert.deepEqual(JSON.parse(text), s, `${what}: the state is not plain JSON`);
  assert.ok(Number.isFinite(s.gold) && s.gold >= 0, `${what}: gold ${s.gold}`);
  assert.ok(Number.isInteger(s.rng) && s.rng >= 0 && s.rng < 2 ** 32, `${what}: rng`);
  assert.ok(Number.isInteger(s.tier) && s.tier >= 0 && s.tier <= 7, `${what}: tier`);
  assert.ok(!(s.build && s.site), `${what}: site and construction at once`);
  assert.ok(s.rested >= 0 && s.rested <= 15000, `${what}: rested ${s.rested}`);
  assert.ok(Number.isInteger(s.wave.n) && s.wave.n >= 1, `${what}: wave`);
  for (const [id, c] of Object.entries(s.troops)) assert.ok(Number.isInteger(c) && c >= 0, `${what}: ${id} ${c}`);
  for (const g of s.wounded) {
    for (const [id, c] of Object.entries(g.troops)) assert.ok(Number.isInteger(c) && c > 0, `${what}: wounded ${id} ${c}`);
  }
  for (const [id, b] of Object.entries(s.buildings)) {
    assert.ok(Number.isInteger(b.lvl) && b.lvl >= 0, `${what}: ${id} level`);
    assert.ok([0, 1, 2].includes(b.cond), `${what}: ${id} condition`);
    assert.ok(b.repair >= 0 && (b.cond > 0 || b.repair === 0), `${what}: ${id} repair`);
  }
}

test('random play on random states never throws and keeps the state sound', () => {
  let ops = 0;
  const seen = { build: 0, startTier: 0, train: 0, prestige: 0, wave: 0, day: 0, tier: 0 };
  for (let round = 0; round < 120; round++) {
    const s = randomState();
    let now = s.lastInput;
    checkState(s, 'start');
    for (let step = 0; step < 60; step++) {
      const kind = pickOf(['input', 'input', 'input', 'build', 'startTier', 'train', 'autoTrain', 'prestige']);
      const before = JSON.stringify(s);
      const countBefore = troopTotal(s);
      const what = `round ${round} step ${step} ${kind}`;
      let got;
      if (kind === 'input') {
        now += randomStep();
        const ev = F.input(s, randomInput(), now);
        assert.ok(Array.isArray(ev), what);
        for (const e of ev) {
          assert.equal(typeof e.type, 'string', what);
          if (e.type in seen) seen[e.type] += 1;
        }
      } else if (kind === 'build') {
        got = F.build(s, rnd() < 0.9 ? pickOf(BUILDING_IDS) : pickOf(ODD_IDS));
        assert.equal(typeof got, 'boolean', what);
      } else if (kind === 'startTier') {
        got = F.startTier(s);
        assert.equal(typeof got, 'boolean', what);
      } else if (kind === 'train') {
        got = F.train(s, rnd() < 0.9 ? pickOf(UNIT_IDS) : pickOf(ODD_IDS), randomCount());
        assert.ok(Number.isInteger(got) && got >= 0, what);
        // Training fills free slots (a fractional slot counts as one) and otherwise replaces.
        assert.ok(troopTotal(s) <= Math.max(countBefore, Math.ceil(F.slots(s))), `${what}: slots`);
      } else if (kind === 'autoTrain') {
        F.autoTrain(s);
        assert.ok(troopTotal(s) <= Math.max(countBefore, Math.ceil(F.slots(s))), `${what}: slots`);
      } else {
        const tier = s.tier;
        got = F.prestige(s, now);
        assert.equal(got, tier === 7, what);
      }
      if (got === false || got === 0) assert.equal(JSON.stringify(s), before, `${what}: a refusal changed the state`);
      else if (got) seen[kind] += 1;
      checkState(s, what);
      ops += 1;
    }
  }
  assert.equal(ops, 7200);
  // The sequences reached every kind of change.
  for (const [k, n] of Object.entries(seen)) assert.ok(n > 0, `no ${k} happened`);
});

test('a long session of steady play: training and the levy never overfill the slots', () => {
  // A damaged Barracks may leave more troops than slots; training and the levy
  // must then add nobody.
  const s = F.create(99, T0);
  let now = T0;
  for (let i = 0; i < 20000; i++) {
    now += i % 4000 === 3999 ? 14 * 3600000 : 250;
    // Wounded troops count as troops, so only the levy can raise the count here.
    const had = F.troopCount(s);
    F.input(s, { keys: 5, clicks: 1, meters: 0.2 }, now);
    if (F.troopCount(s) > had) assert.ok(F.troopCount(s) <= Math.ceil(F.slots(s)), `call ${i}: levy`);
    if (i % 100 === 0) {
      const before = F.troopCount(s);
      F.autoTrain(s);
      for (const id of BUILDING_IDS) F.build(s, id);
      F.startTier(s);
      assert.ok(F.troopCount(s) <= Math.max(before, Math.ceil(F.slots(s))), `call ${i}: ${F.troopCount(s)} troops, ${F.slots(s)} slots`);
    }
  }
  checkState(s, 'after a long session');
  assert.ok(s.totals.waves > 20);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F } = require('../support');
const { mulberry, randomState, assertPlain } = require('../support/random.js');

const ODD = ['__proto__', NaN, -1, 0.5, 1e9, null, '0'];
const SLOT_IDS = F.SLOTS.map((x) => x.id);
const DECO_IDS = F.DECO.map((d) => d.id);
const BUILDING_IDS = Object.keys(F.CFG.buildings);
const UNIT_IDS = F.CFG.units.map((u) => u.id);

// Turns a random state into an older save that migration must bring up to date.
function aged(s, R) {
  if (R() < 0.5) {
    s.v = 1;
    s.clickRate = 3;
    if (R() < 0.3) s.tier = 4;
    if (R() < 0.3) s.build = { tier: 4, days: Math.floor(R() * 40) };
  }
  if (R() < 0.3) delete s.ach;
  if (R() < 0.3) delete s.chest.queue;
  if (R() < 0.3) delete s.chest.mins;
  if (R() < 0.3) s.curios['old-' + Math.floor(R() * 9)] = Math.floor(R() * 80);
  if (R() < 0.3) delete s.hero;
  else if (R() < 0.3) {
    delete s.hero.parts;
    s.hero.legends.push('dawnbreaker');
  }
  if (R() < 0.3) delete s.today.task;
  if (R() < 0.3) s.buildings[['workshop', 'treasury', 'drillmaster', 'herald', 'tavern'][Math.floor(R() * 5)]] = { lvl: Math.floor(R() * 5), cond: 0, repair: 0 };
  if (R() < 0.2) s.exp = { party: { bag: R() * 500 } };
  return s;
}

// One player operation or input, as a name and arguments, so that it can be replayed on a copy.
function nextOp(s, R, clock) {
  const oneOf = (list) => list[Math.floor(R() * list.length)];
  const idx = (len) => (R() < 0.15 ? oneOf(ODD) : Math.floor(R() * (len + 2)));
  const bag = s.hero ? s.hero.bag.length : 0;
  switch (Math.floor(R() * 18)) {
    case 0: return ['openChest', [idx(s.chest.queue.length)]];
    case 1: return ['buyChest', [[]]];
    case 2: return ['equip', [oneOf(SLOT_IDS), R() < 0.2 ? null : oneOf(DECO_IDS)]];
    case 3: return ['trade', [Math.floor(R() * 5), []]];
    case 4: return ['equipGear', [idx(bag)]];
    case 5: return ['scrapGear', [idx(bag)]];
    case 6: return ['forgeLegend', [oneOf(F.LEGENDS).id]];
    case 7: return ['reforge', [R() < 0.5 ? oneOf(SLOT_IDS) : idx(bag)]];
    case 8: return ['equipBest', []];
    case 9: return ['scrapJunk', []];
    case 10: return ['build', [oneOf(BUILDING_IDS)]];
    case 11: return ['train', [oneOf(UNIT_IDS), 1 + Math.floor(R() * 5)]];
    case 12: return ['startTier', []];
    case 13: return ['autoTrain', []];
    case 14: return ['checkTask', [[]]];
    case 15: return ['prestige', [clock.now]];
    default: {
      clock.now += R() < 0.05 ? Math.floor(R() * 3 * 86400000) : Math.floor(R() * 8000);
      return ['input', [{ keys: Math.floor(R() * 300), clicks: Math.floor(R() * 30), meters: R() * 300 }, clock.now]];
    }
  }
}

function apply(s, [name, args]) {
  const copy = JSON.parse(JSON.stringify(args));
  if (name === 'input') return F.input(s, args[0], args[1]);
  return F[name](s, ...copy);
}

test('random operations over random and migrated states never throw, stay JSON and reload identically', () => {
  const R = mulberry(615);
  for (let run = 0; run < 60; run++) {
    let s = randomState(R);
    if (R() < 0.5) {
      aged(s, R);
      const rng = s.rng;
      assert.equal(F.migrate(s, s.lastInput), s, `run ${run}: an old save is usable`);
      assert.equal(s.rng, rng, 'migration draws nothing');
    }
    const clock = { now: s.lastInput };
    const saveAt = Math.floor(R() * 50);
    let loaded = null;
    for (let step = 0; step < 50; step++) {
      if (step === saveAt) {
        const text = JSON.stringify(s);
        loaded = F.migrate(JSON.parse(text), clock.now);
        assert.ok(loaded, `run ${run}: a saved state loads`);
        assert.equal(JSON.stringify(loaded), text, `run ${run}: migration of a current state is the identity`);
      }
      const op = nextOp(s, R, clock);
      const where = `run ${run} step ${step} ${op[0]}`;
      let a;
      try {
        a = apply(s, op);
      } catch (e) {
        assert.fail(`${where} threw ${e.stack}`);
      }
      if (loaded) assert.deepEqual(apply(loaded, op), a, `${where}: the reloaded copy answers alike`);
      assertPlain(s, 'state');
      assert.ok(s.gold >= 0, `${where}: gold ${s.gold}`);
    }
    if (loaded) assert.equal(JSON.stringify(loaded), JSON.stringify(s), `run ${run}: the reloaded copy plays on identically`);
    s = null;
  }
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, json, fresh, setLevels } = require('../support');

const BAD_IDS = ['nope', '', '__proto__', 'toString', 'constructor', 'hasOwnProperty', 'valueOf', 'MARKET', ' market', null, undefined, 42, NaN, {}, ['market'], true];
const BAD_COUNTS = [-1, -10, 0, 0.5, 2.5, NaN, Infinity, -Infinity, 1e12, Number.MAX_VALUE, '3', null, {}, [2]];

// A rich state: gold to spare, every building standing, so only the argument can refuse.
function rich() {
  const s = fresh();
  s.gold = 1e7;
  setLevels(s, { market: 2, barracks: 4, wall: 1, forge: 1, tower: 1 });
  return s;
}

const cases = [];
for (const id of BAD_IDS) {
  const name = typeof id === 'string' ? JSON.stringify(id) : String(id);
  cases.push([`build ${name}`, rich, (s) => F.build(s, id), false]);
  cases.push([`canBuild ${name}`, rich, (s) => F.canBuild(s, id), false]);
  cases.push([`buildingCost ${name}`, rich, (s) => F.buildingCost(s, id), null]);
  cases.push([`onceOpen ${name}`, rich, (s) => F.onceOpen(s, id), false]);
  cases.push([`buildGain ${name}`, rich, (s) => F.buildGain(s, id), 0]);
  cases.push([`train ${name}`, rich, (s) => F.train(s, id, 1), 0]);
  cases.push([`unitCost ${name}`, rich, (s) => F.unitCost(s, id), 0]);
  cases.push([`unitUnlocked ${name}`, rich, (s) => F.unitUnlocked(s, id), false]);
}
for (const n of BAD_COUNTS) {
  cases.push([`train militia x ${typeof n === 'string' ? JSON.stringify(n) : String(n)}`, rich, (s) => F.train(s, 'militia', n), 0]);
}
cases.push(
  // Unmet conditions.
  ['build without the gold', () => Object.assign(fresh(), { gold: 99 }), (s) => F.build(s, 'market'), false],
  ['build a damaged building', () => { const s = rich(); Object.assign(s.buildings.wall, { cond: 1, repair: 400 }); return s; }, (s) => F.build(s, 'wall'), false],
  ['build a ruined building', () => { const s = rich(); Object.assign(s.buildings.wall, { cond: 2, repair: 1200 }); return s; }, (s) => F.build(s, 'wall'), false],
  ['build a one-off twice', rich, (s) => F.build(s, 'tower'), false],
  ['build a one-off not yet open', rich, (s) => F.build(s, 'chapel'), false],
  ['startTier without the gold', () => Object.assign(fresh(), { gold: 5999 }), (s) => F.startTier(s), false],
  ['startTier while building', () => Object.assign(rich(), { build: { tier: 1, days: 1 } }), (s) => F.startTier(s), false],
  ['startTier at the Citadel', () => Object.assign(rich(), { tier: 7 }), (s) => F.startTier(s), false],
  ['train a locked unit', rich, (s) => F.train(s, 'knight', 1), 0],
  ['train without the gold', () => Object.assign(fresh(), { gold: 49 }), (s) => F.train(s, 'militia', 1), 0],
  ['train into full slots of the same unit', () => Object.assign(rich(), { troops: { militia: 30 } }), (s) => F.train(s, 'militia', 5), 0],
  ['autoTrain without the gold', () => Object.assign(fresh(), { gold: 10 }), (s) => F.autoTrain(s), undefined],
  ['autoTrain with full slots of the best unit', () => Object.assign(rich(), { troops: { archer: 30 } }), (s) => F.autoTrain(s), undefined],
  ['prestige below the Citadel', rich, (s) => F.prestige(s, T0 + 1000), false],
  ['prestige at the Ring Wall', () => Object.assign(rich(), { tier: 4 }), (s) => F.prestige(s, T0 + 1000), false]
);

test('player operations refuse bad arguments and unmet conditions and change nothing', () => {
  for (const [name, make, op, want] of cases) {
    const s = make();
    const before = json(s);
    let got;
    assert.doesNotThrow(() => { got = op(s); }, name);
    assert.deepEqual(got, want, name);
    assert.equal(json(s), before, `${name} changed the state`);
  }
});

test('nothing was added to shared prototypes by the refusals', () => {
  assert.equal({}.lvl, undefined);
  assert.equal(Object.prototype.cond, undefined);
  assert.equal(Object.prototype.militia, undefined);
});

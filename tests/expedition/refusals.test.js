'use strict';
// Every refused operation returns false, 0 or null and leaves the game state
// byte for byte as it was, generator included.
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, X, T0, MIN, json, company, byClass, add } = require('../support/expedition.js');

const DAY = 86400000;

// name, how to prepare the state (returns context), the call
const CASES = [
  ['start: the same member twice', null, (s) => X.start(s, 'barrow', ['m1', 'm1'], T0)],
  ['start: the Champion twice', null, (s) => X.start(s, 'barrow', ['hero', 'hero'], T0)],
  ['start: an unknown member', null, (s) => X.start(s, 'barrow', ['hero', 'm99'], T0)],
  ['start: a tavern offer', (s) => X.tavern(s, T0), (s) => X.start(s, 'barrow', [s.exp.tavern.offers[0].id], T0)],
  ['start: more members than seats', (s) => { for (let i = 0; i < 2; i++) add(s, 'blade'); },
    (s) => X.start(s, 'barrow', ['hero', ...s.exp.roster.map((m) => m.id)], T0)],
  ['start: nobody', null, (s) => X.start(s, 'barrow', [], T0)],
  ['start: no list', null, (s) => X.start(s, 'barrow', 'm1', T0)],
  ['start: an unknown place', null, (s) => X.start(s, 'moon', ['hero'], T0)],
  ['start: a raid not yet opened', null, (s) => X.start(s, 'r-cathedral', ['hero'], T0)],
  ['start: heroic before the land is free', null, (s) => X.start(s, 'barrow', ['hero'], T0, true)],
  ['start: while a run is under way', (s) => X.start(s, 'barrow', ['m1'], T0), (s) => X.start(s, 'cove', ['hero'], T0)],
  ['start: the Champion wounded', (s) => { s.exp.hero.wounded = T0 + MIN; }, (s) => X.start(s, 'barrow', ['hero'], T0)],
  ['start: no time', null, (s) => X.start(s, 'barrow', ['hero'], undefined)],
  ['hire: yesterday\'s offer on a new day', (s) => { s.gold = 1e9; X.tavern(s, T0); },
    (s) => X.hire(s, s.exp.tavern.offers[0].id, T0 + DAY)],
  ['hire: no tavern yet today', (s) => { s.gold = 1e9; }, (s) => X.hire(s, 'm5', T0)],
  ['hire: an unknown offer', (s) => { s.gold = 1e9; X.tavern(s, T0); }, (s) => X.hire(s, 'm1', T0)],
  ['hire: a full roster', (s) => { s.gold = 1e9; X.tavern(s, T0); }, (s) => X.hire(s, s.exp.tavern.offers[0].id, T0)],
  ['hire: too little gold', (s) => { s.buildings.barracks.lvl = 1; X.tavern(s, T0); s.gold = X.hireCost(s, s.exp.tavern.offers[0]) - 1; },
    (s) => X.hire(s, s.exp.tavern.offers[0].id, T0)],
  ['rerollTavern: too little gold', (s) => { X.tavern(s, T0); s.gold = X.rerollCost(s) - 1; }, (s) => X.rerollTavern(s, T0 + DAY)],
  ['equip: the Champion', (s) => s.exp.bag.push(X.item(s, 'helm', 1, 5, 'dps', null, null)), (s) => X.equip(s, 'hero', s.exp.bag[0].id)],
  ['equip: an unknown member', (s) => s.exp.bag.push(X.item(s, 'helm', 1, 5, 'dps', null, null)), (s) => X.equip(s, 'm99', s.exp.bag[0].id)],
  ['equip: an item not in the bag', null, (s) => X.equip(s, 'm1', byClass(s, 'ranger').eq.helm.id)],
  ['equip: a member on a run', (s) => { s.exp.bag.push(X.item(s, 'helm', 1, 5, 'dps', null, null)); X.start(s, 'barrow', ['m1'], T0); },
    (s) => X.equip(s, 'm1', s.exp.bag[0].id)],
  ['equip: a shield for a priest', (s) => s.exp.bag.push(X.item(s, 'shield', 1, 5, 'tank', null, null, 'shield')),
    (s) => X.equip(s, byClass(s, 'priest').id, s.exp.bag[0].id)],
  ['equip: an orb beside a staff', (s) => s.exp.bag.push(X.item(s, 'shield', 1, 5, 'dps', null, null, 'orb')),
    (s) => X.equip(s, byClass(s, 'mage').id, s.exp.bag[0].id)],
  ['unequip: the Champion', null, (s) => X.unequip(s, 'hero', 'weapon')],
  ['unequip: an empty slot', null, (s) => X.unequip(s, byClass(s, 'priest').id, 'shield')],
  ['unequip: an unknown slot', null, (s) => X.unequip(s, 'm1', 'cloak')],
  ['unequip: a member on a run', (s) => X.start(s, 'barrow', ['m1'], T0), (s) => X.unequip(s, 'm1', 'helm')],
  ['dismiss: a member on a run', (s) => X.start(s, 'barrow', ['m1'], T0), (s) => X.dismiss(s, 'm1')],
  ['dismiss: the Champion', null, (s) => X.dismiss(s, 'hero')],
  ['dismiss: an unknown member', null, (s) => X.dismiss(s, 'm99')],
  ['setHeroRole: an unknown role', null, (s) => X.setHeroRole(s, 'bard')],
  ['setHeroRole: the Champion on a run', (s) => X.start(s, 'barrow', ['hero'], T0), (s) => X.setHeroRole(s, 'tank')],
  ['sell: an unknown item', null, (s) => X.sell(s, 'i999')],
  ['sell: a worn item', null, (s) => X.sell(s, s.exp.roster[0].eq.helm.id)],
  ['abort: no run', null, (s) => X.abort(s, T0)],
  ['tick: no run', null, (s) => X.tick(s, T0, 50).length],
  ['ensure: a record of a newer version', (s) => { s.exp.v = 3; }, (s) => X.ensure(s)],
  ['start: a record of a newer version', (s) => { s.exp.v = 3; }, (s) => X.start(s, 'barrow', ['hero'], T0)],
  ['hire: a record of a newer version', (s) => { s.gold = 1e9; s.buildings.barracks.lvl = 3; X.tavern(s, T0); s.exp.v = 3; },
    (s) => X.hire(s, s.exp.tavern.offers[0].id, T0)],
  ['equipBestAll: a record of a newer version', (s) => { s.exp.bag.push(X.item(s, 'helm', 2, 30, 'tank', null, null)); s.exp.v = 3; },
    (s) => X.equipBestAll(s)],
  ['tick: a record of a newer version', (s) => { X.start(s, 'barrow', ['hero'], T0); s.exp.v = 3; }, (s) => X.tick(s, T0 + DAY).length],
];

test('refusals leave the state byte-identical', () => {
  for (const [name, prepare, call] of CASES) {
    const s = company(7, T0);
    if (prepare) prepare(s);
    const before = json(s);
    const result = call(s);
    assert.ok(!result, `${name}: refused`);
    assert.equal(json(s), before, `${name}: state unchanged`);
  }
});

// Company operations that refuse on a game with no expedition record yet, and
// on a record whose repair would raise the id counter or fill in fields.
const COMPANY = [
  ['equip', (s) => X.equip(s, 'm1', 'i999')],
  ['unequip', (s) => X.unequip(s, 'm99', 'helm')],
  ['equipBestAll', (s) => X.equipBestAll(s)],
  ['sell', (s) => X.sell(s, 'i999')],
  ['sellJunk', (s) => X.sellJunk(s)],
  ['hire', (s) => X.hire(s, 'm99', T0)],
  ['rerollTavern', (s) => { s.gold = 0; return X.rerollTavern(s, T0); }],
  ['dismiss', (s) => X.dismiss(s, 'm99')],
  ['setHeroRole', (s) => X.setHeroRole(s, 'bard')],
];

const UNREPAIRED = [
  ['no record', (s) => { delete s.exp; }],
  ['a null record', (s) => { s.exp = null; }],
  ['an id counter below the ids in use', (s) => { s.exp.nid = 2; }],
  ['fields a repair fills in', (s) => { delete s.exp.clog; delete s.exp.week; s.exp.hero.lv.tank = 0; }],
  ['a record from before weapon kinds', (s) => { s.exp.v = 1; delete s.exp.roster[0].eq.weapon.wt; }],
];

test('a refused company operation neither makes nor repairs the record', () => {
  for (const [state, spoil] of UNREPAIRED) {
    for (const [name, call] of COMPANY) {
      const s = company(7, T0);
      spoil(s);
      s.gold = 0;
      const before = json(s);
      assert.ok(!call(s), `${name} on ${state}: refused`);
      assert.equal(json(s), before, `${name} on ${state}: state unchanged`);
      assert.equal('exp' in s, before.includes('"exp"'), `${name} on ${state}: no record made`);
    }
  }
});

test('an accepted company operation on an unrepaired record repairs it', () => {
  const s = company(7, T0);
  s.exp.nid = 2;
  delete s.exp.clog;
  assert.ok(X.setHeroRole(s, 'tank'));
  assert.equal(s.exp.hero.role, 'tank');
  assert.deepEqual(s.exp.clog, []);
  assert.ok(s.exp.nid > 2);
  const fresh = F.create(7, T0);
  assert.ok(X.setHeroRole(fresh, 'heal'), 'a game without a record gets one');
  assert.equal(fresh.exp.roster.length, 4);
});

test('the same ids are accepted once each; start keeps its own copy of the list', () => {
  const s = company(7, T0);
  const list = ['hero', 'm1'];
  assert.equal(X.canStart(s, 'barrow', list, false, T0), true);
  assert.ok(X.start(s, 'barrow', list, T0));
  list.push('m1');
  list[0] = 'm2';
  assert.deepEqual(s.exp.run.party, ['hero', 'm1']);
});

test('a wounded Champion may set out again once the wound has passed', () => {
  const s = company(7, T0);
  s.exp.hero.wounded = T0 + MIN;
  assert.equal(X.woundedLeft(s, T0), MIN);
  assert.equal(X.canStart(s, 'barrow', ['hero'], false, T0), false);
  assert.equal(X.woundedLeft(s, T0 + MIN), 0);
  assert.equal(X.canStart(s, 'barrow', ['hero'], false, T0 + MIN), true);
});

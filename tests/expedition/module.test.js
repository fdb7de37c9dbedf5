'use strict';
// The expedition rules as a page script and under require, and their
// independence from the clock and from any random source but the state's.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { F, X, T0, company } = require('../support/expedition.js');
const { withoutClockOrChance } = require('../support');

const JS = path.join(__dirname, '../../web/assets/js');

test('as a page script after the castle rules it installs the same table as the global FortressExp', () => {
  const page = {};
  vm.createContext(page);
  vm.runInContext(fs.readFileSync(path.join(JS, 'fortress.js'), 'utf8'), page);
  vm.runInContext(fs.readFileSync(path.join(JS, 'expedition.js'), 'utf8'), page);
  assert.deepEqual(Object.keys(page.FortressExp), Object.keys(X));
  const s = page.Fortress.create(1, T0);
  page.FortressExp.ensure(s);
  assert.equal(JSON.stringify(s), JSON.stringify(company(1, T0)));
});

test('the rules read neither the clock nor a random source of their own', () => {
  withoutClockOrChance(() => {
    const s = company(5, T0);
    s.gold = 1e6;
    s.buildings.barracks.lvl = 4;
    let now = T0;
    for (let day = 0; day < 4; day++) {
      X.tavern(s, now);
      X.hire(s, s.exp.tavern.offers[0].id, now);
      X.equipBestAll(s);
      X.sellJunk(s);
      X.start(s, 'barrow', ['hero', ...s.exp.roster.slice(0, 4).map((m) => m.id)], now);
      X.estimate(s, 'cove', ['hero'], 0.5);
      for (let i = 0; i < 40; i++) X.tick(s, (now += 30000), 20);
      now += 86400000;
    }
    assert.ok(s.exp.last);
  });
});

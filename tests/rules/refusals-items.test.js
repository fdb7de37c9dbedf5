'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, item, JUNE } = require('../support');

// A state where every operation has something to work on: two chests, a bag,
// a damaged building, duplicates, a forge, parts and some gold.
function busy() {
  const s = fresh(JUNE, 9);
  s.gold = 100;
  s.buildings.forge.lvl = 1;
  s.buildings.wall.cond = 1;
  s.chest.queue.push({ r: 2, why: 'boss', g: 1, lv: 1 });
  s.hero.bag.push(item('helm', 3, 0.5, 1, { set: 'wolf' }), item('boots', 1, 0.5));
  s.hero.parts = { 'aegis:0': 1, 'aegis:1': 1 };
  s.curios = { 'b-blue': 3, 'p-dog': 2 };
  return s;
}

function noHero() {
  const s = busy();
  s.hero = null;
  return s;
}

const BAD = ['__proto__', 'constructor', 'toString', NaN, -1, 0.5, 2.5, 99, Infinity, -Infinity, '0', '1', null, {}, [], true];

// [operation, call, arguments that must be refused]
const OPS = [
  ['openChest', (s, a) => F.openChest(s, a), BAD],
  ['equip slot', (s, a) => F.equip(s, a, 'b-blue'), BAD],
  ['equip id', (s, a) => F.equip(s, 'banner', a), BAD.filter((a) => a !== null)],
  ['equip empty', (s, a) => F.equip(s, a, null), BAD.concat(['banner', 'roof', 'yard'])],
  ['trade', (s, a) => F.trade(s, a, []), BAD.concat([4, 5, 0, 1])], // 0 and 1: too few duplicates
  ['equipGear', (s, a) => F.equipGear(s, a), BAD.concat([2])],
  ['scrapGear', (s, a) => F.scrapGear(s, a), BAD.concat([2])],
  ['forgeLegend', (s, a) => F.forgeLegend(s, a), BAD.concat(['aegis', 'stormfury', 'dawnbreaker'])], // aegis: gold short
  ['reforge', (s, a) => F.reforge(s, a), BAD.concat([0, 1, 2, 'helm', 'weapon', 'hat'])], // gold short, rarity, level
  ['reforgeCost', (s, a) => F.reforgeCost(s, a), BAD.concat([1, 2, 'helm', 'hat'])],
  ['buyChest', (s) => F.buyChest(s, []), [undefined]],
];

test('player operations refuse bad arguments with false, 0 or null and change nothing', () => {
  for (const make of [busy, noHero]) {
    for (const [name, call, args] of OPS) {
      for (const a of args) {
        const s = make();
        const before = json(s);
        let got;
        assert.doesNotThrow(() => {
          got = call(s, a);
        }, `${name}(${String(a)})`);
        assert.ok(got === false || got === 0 || got === null, `${name}(${String(a)}) gave ${JSON.stringify(got)}`);
        assert.equal(json(s), before, `${name}(${String(a)}) changed the state`);
      }
    }
  }
});

test('the same operations succeed on good arguments of that state', () => {
  const s = busy();
  s.gold = 1e6;
  assert.ok(F.openChest(s, 1));
  assert.equal(F.equip(s, 'banner', 'b-blue'), true);
  assert.equal(F.equipGear(s, 0), true);
  assert.ok(F.scrapGear(s, 0) > 0);
  assert.ok(F.forgeLegend(s, 'aegis'));
  assert.equal(F.buyChest(s, []), true);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, JUNE } = require('../support');

test('merchant prices double with each purchase of the day', () => {
  const rows = [
    // [tier, market level, bought today, price]
    [0, 0, 0, 2500], [0, 0, 1, 5000], [0, 0, 2, 10000], [0, 0, 5, 80000],
    [1, 0, 0, 5000], [3, 0, 1, 20000], [0, 5, 0, 3750],
  ];
  for (const [tier, market, bought, price] of rows) {
    const s = fresh(JUNE);
    s.tier = tier;
    s.buildings.market.lvl = market;
    if (bought) s.today.bought = bought;
    assert.equal(F.chestPrice(s), price, `tier ${tier} market ${market} bought ${bought}`);
  }
});

test('buyChest pays, counts the purchase and queues an iron chest', () => {
  const s = fresh(JUNE);
  s.gold = 7600;
  const ev = [];
  assert.equal(F.buyChest(s, ev), true);
  assert.equal(s.gold, 5100);
  assert.equal(s.today.bought, 1);
  assert.deepEqual(s.chest.queue[1], { r: 1, why: 'bought', g: 1, lv: 0.75 });
  assert.deepEqual(ev, [{ type: 'chestGot', r: 1, why: 'bought' }]);
  assert.equal(F.buyChest(s), true);
  assert.equal(s.gold, 100);
  const before = json(s);
  assert.equal(F.buyChest(s), false, 'the third costs 10000');
  assert.equal(json(s), before);
});

test('buyChest with too little gold refuses and changes nothing', () => {
  const s = fresh(JUNE);
  s.gold = 2499.9;
  const before = json(s);
  const ev = [];
  assert.equal(F.buyChest(s, ev), false);
  assert.equal(json(s), before);
  assert.deepEqual(ev, []);
});

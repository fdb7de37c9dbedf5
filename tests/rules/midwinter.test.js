'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, json, rngWhere, drawsBetween } = require('../support');

const at = (y, m, d, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const GIFTS = ['c-yule', 'c-holly', 'c-ginger'];

test('Midwinter across 1 December, 21 December and 7 January', () => {
  const s = F.create(5, at(2026, 11, 30, 23, 50));
  let ev = F.input(s, {}, at(2026, 11, 30, 23, 55));
  assert.equal(ev.filter((e) => e.type === 'winter').length, 0);
  assert.equal(s.winter, null);

  ev = F.input(s, { keys: 20 }, at(2026, 12, 1, 0, 0) + 30000);
  const winter = ev.filter((e) => e.type === 'winter');
  assert.deepEqual(winter, [{ type: 'winter', end: at(2027, 1, 7, 0, 0) }]);
  assert.ok(ev.findIndex((e) => e.type === 'day') < ev.findIndex((e) => e.type === 'winter'), 'day comes first');
  assert.equal(s.winter.year, 2026);
  assert.equal(s.wave.frost, false);
  // the day's gift: one golden winter chest once the day has 10 raw actions
  const gifts = ev.filter((e) => e.type === 'chestGot' && e.why === 'winter');
  assert.deepEqual(gifts, [{ type: 'chestGot', r: 2, why: 'winter' }]);
  assert.equal(s.winter.gifts, 1);
  assert.equal(s.winter.gift, 20261201);
  assert.equal(s.chest.queue[s.chest.queue.length - 1].g, 0.5);

  ev = F.input(s, { keys: 20 }, at(2026, 12, 1, 9, 0));
  assert.equal(ev.filter((e) => e.type === 'winter' || e.why === 'winter').length, 0, 'once a day, once a season');

  ev = F.input(s, { keys: 5 }, at(2026, 12, 2, 9, 0));
  assert.equal(s.winter.gifts, 1, 'fewer than 10 raw actions: no gift yet');
  ev = F.input(s, { keys: 5 }, at(2026, 12, 2, 9, 1));
  assert.equal(s.winter.gifts, 2);

  F.input(s, {}, at(2026, 12, 20, 23, 59));
  assert.equal(s.wave.frost, false);
  F.input(s, {}, at(2026, 12, 21, 0, 0));
  assert.equal(s.wave.frost, true, 'the Frost King waits from 21 December');
  s.winter.king = true;
  F.input(s, {}, at(2026, 12, 22, 9, 0));
  assert.equal(s.wave.frost, false, 'not once he is beaten');
  s.winter.king = false;
  F.input(s, {}, at(2027, 1, 6, 23, 59));
  assert.equal(s.wave.frost, true);
  const gifts6 = s.winter.gifts;
  ev = F.input(s, { keys: 20 }, at(2027, 1, 7, 0, 0));
  assert.equal(s.wave.frost, false, 'cleared on 7 January');
  assert.equal(s.winter.gifts, gifts6, 'no gift after the season');
  assert.equal(ev.filter((e) => e.type === 'winter').length, 0);
  assert.equal(s.winter.year, 2026, 'the record stays until the next season');

  ev = F.input(s, {}, at(2027, 12, 1, 8, 0));
  assert.equal(ev.filter((e) => e.type === 'winter').length, 1);
  assert.deepEqual(s.winter, { year: 2027, gift: 0, gifts: 0, opened: 0, king: false, pity: false });
});

test('winterCurio: a gift without a Midwinter piece is followed by one that surely has it', () => {
  const s = F.create(1, at(2026, 12, 5));
  F.winterDay(s, F.season(at(2026, 12, 5)), []);
  s.rng = rngWhere((x) => x >= 0.5);
  let before = s.rng;
  assert.equal(F.winterCurio(s), null);
  assert.equal(s.winter.pity, true);
  assert.equal(drawsBetween(before, s.rng), 1);

  s.rng = rngWhere((x) => x >= 0.5); // would fail the chance, but pity skips that draw
  before = s.rng;
  const it = F.winterCurio(s);
  assert.ok(GIFTS.includes(it.id));
  assert.equal(drawsBetween(before, s.rng), 1, 'only the pick');
  assert.equal(s.winter.pity, false);
  assert.equal(it.have, 1);
  assert.equal(it.of, 4);
  assert.equal(it.done, false);

  s.rng = rngWhere((x) => x < 0.5);
  before = s.rng;
  const it2 = F.winterCurio(s);
  assert.ok(GIFTS.includes(it2.id) && it2.id !== it.id, 'a missing piece first');
  assert.equal(drawsBetween(before, s.rng), 2);
});

test('winterCurio never gives the Frost Crown; with all three owned it gives duplicates half the time', () => {
  let pieces = 0;
  const n = 1000;
  for (let seed = 1; seed <= n; seed++) {
    const s = F.create(seed, at(2026, 12, 5));
    F.winterDay(s, F.season(at(2026, 12, 5)), []);
    for (const id of GIFTS) s.curios[id] = 1;
    const it = F.winterCurio(s);
    if (it) {
      pieces += 1;
      assert.ok(GIFTS.includes(it.id));
      assert.equal(it.dupe, true);
    }
  }
  assert.ok(pieces > 430 && pieces < 570, `${pieces}`);
});

test('without a Midwinter record the curio draw is made on a throwaway record', () => {
  const s = F.create(1, at(2026, 6, 5));
  s.rng = rngWhere((x) => x >= 0.5);
  const before = json(s);
  assert.equal(F.winterCurio(s), null);
  assert.equal(s.winter, null);
  const after = JSON.parse(json(s));
  after.rng = JSON.parse(before).rng;
  assert.equal(JSON.stringify(after), before, 'only the generator moved');
});

test('opening a winter chest counts it and may complete the Midwinter set', () => {
  const s = F.create(1, at(2026, 12, 24));
  F.winterDay(s, F.season(at(2026, 12, 24)), []);
  s.curios = { 'c-yule': 1, 'c-holly': 1, 'c-crown': 1 };
  s.winter.pity = true;
  s.chest.queue = [{ r: 2, why: 'winter', g: 0.5, lv: 1 }];
  const res = F.openChest(s);
  const d = res.items[res.items.length - 1];
  assert.equal(d.id, 'c-ginger');
  assert.equal(d.have, 4);
  assert.equal(d.done, true);
  assert.equal(s.winter.opened, 1);
  assert.equal(F.setDone(s, 'midwinter'), true);
  assert.deepEqual(F.setsDone(s), ['midwinter']);
  assert.equal(res.items.filter((it) => it.k === 'deco').length, 1);
  assert.equal(F.setDone(s, 'wolf'), false);
});

test('a Frost Crown without the three gift pieces is no set', () => {
  const s = F.create(1, at(2026, 12, 24));
  s.curios = { 'c-crown': 1, 'c-yule': 1 };
  assert.equal(F.setDone(s, 'midwinter'), false);
  assert.deepEqual(F.setsDone(s), []);
});

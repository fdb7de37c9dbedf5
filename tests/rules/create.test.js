'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, json, clone, assertFreshCastle } = require('../support');

test('create lays out the top-level fields in their fixed order', () => {
  assert.deepEqual(Object.keys(F.create(1, T0)), [
    'v', 'rng', 'created', 'lastInput', 'gold', 'tier', 'build', 'site', 'buildings', 'troops', 'wounded',
    'wave', 'rested', 'keyRate', 'minute', 'today', 'days', 'week', 'chest', 'relics', 'relicSince', 'curios',
    'deco', 'hero', 'winter', 'map', 'fame', 'prestiges', 'totals', 'ach', 'settings',
  ]);
});

test('a new state holds the starting castle', () => {
  const s = F.create(1, T0);
  assert.equal(s.v, F.VERSION);
  assert.equal(F.VERSION, 2);
  assert.equal(s.created, T0);
  assert.equal(s.lastInput, T0);
  assertFreshCastle(s);
  assert.equal(s.today.key, F.dayKey(T0));
  assert.ok(s.today.task && typeof s.today.task.id === 'string', 'the day has its task');
  const { task, ...day } = s.today;
  assert.deepEqual(day, F.newDay(T0));
  assert.deepEqual(s.days, []);
  assert.deepEqual(s.week, F.newWeek(T0));
  assert.equal(s.chest.mins, 0);
  assert.equal(s.chest.queue.length, 1);
  assert.equal(s.chest.queue[0].r, 1, 'an iron chest');
  assert.equal(s.chest.queue[0].why, 'gift');
  assert.deepEqual(s.relics, []);
  assert.equal(s.relicSince, 0);
  assert.deepEqual(s.curios, {});
  assert.deepEqual(s.deco, F.DECO_START);
  assert.notEqual(s.deco, F.DECO_START, 'the state owns a copy of the starting decorations');
  assert.equal(s.winter, null);
  assert.equal(s.map.tiles.length, 64);
  assert.equal(s.fame, 0);
  assert.equal(s.prestiges, 0);
  assert.deepEqual(s.totals, { keys: 0, clicks: 0, meters: 0, eff: 0, waves: 0, won: 0, bosses: 0, chests: 0, repaired: 0 });
  assert.deepEqual(s.ach, {});
  assert.deepEqual(s.settings, { repairFirst: false });
  for (const absent of ['blood', 'levy', 'exp']) assert.equal(absent in s, false, absent);
});

test('the starting Champion wears a common weapon and armour at gear base 0.75', () => {
  const s = F.create(1, T0);
  assert.equal(F.gearBase(s), 0.75);
  assert.deepEqual(s.hero.eq.weapon, { slot: 'weapon', r: 0, lv: 0.75, q: 1 });
  assert.deepEqual(s.hero.eq.armor, { slot: 'armor', r: 0, lv: 0.75, q: 1 });
  for (const slot of ['helm', 'shield', 'boots', 'amulet']) assert.equal(s.hero.eq[slot], null, slot);
  assert.deepEqual(s.hero.bag, []);
  // 3 militia plus two common items at 0.525 each.
  assert.ok(Math.abs(F.power(s) - 4.05) < 1e-12);
  assert.equal(F.goldPerKey(s), 1);
});

test('the state is plain JSON and survives a round trip unchanged', () => {
  const s = F.create(5, T0);
  assert.deepEqual(clone(s), s);
  // Also after play: waves, gear, chests, wounded and damaged buildings.
  let now = T0;
  for (let i = 0; i < 3000; i++) {
    now += 250;
    F.input(s, { keys: 5, clicks: 1, meters: 0.5 }, now);
    if (i % 200 === 0) {
      F.autoTrain(s);
      F.build(s, 'market');
      F.build(s, 'barracks');
    }
  }
  assert.ok(s.totals.waves > 0);
  assert.deepEqual(clone(s), s);
  assert.equal(json(clone(s)), json(s));
});

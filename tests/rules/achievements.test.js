'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, JUNE } = require('../support');

const at = (y, m, d, h = 12) => new Date(y, m - 1, d, h, 0).getTime();

test('the achievement table: 33 entries, event ones without a test', () => {
  assert.equal(F.ACHIEVEMENTS.length, 33);
  const events = F.ACHIEVEMENTS.filter((a) => !a.test).map((a) => a.id);
  assert.deepEqual(events, ['underdog', 'bandits', 'rested', 'frost-king']);
  const a = F.ACHIEVEMENTS.find((x) => x.id === 'marathon');
  assert.deepEqual([a.icon, a.name, a.desc, a.de], ['scout', 'Marathon', 'Move the mouse 42 km', 'Die Maus 42 km bewegen']);
});

// A save that meets every tested condition at once.
function veteran() {
  const s = fresh(JUNE);
  s.wave.maxWon = 500;
  s.totals.bosses = 50;
  s.tier = 7;
  s.prestiges = 1;
  s.troops = { knight: 1, catapult: 1 };
  s.keyRate = 200;
  s.totals.repaired = 100;
  s.totals.chests = 500;
  s.relics = F.RELICS.map((r) => r.id);
  s.map.explored = 64;
  s.totals.meters = 42195;
  s.totals.keys = 1000000;
  for (const d of F.DECO) if (d.r >= 0) s.curios[d.id] = 1;
  s.winter = { year: 2026, gift: 0, gifts: 12, opened: 12, king: true, pity: false };
  for (const slot of ['helm', 'armor', 'shield', 'boots']) s.hero.eq[slot] = { slot, r: 3, lv: 1, q: 1, set: 'wolf' };
  s.hero.legends = ['aegis'];
  s.exp = { v: 1, hero: {}, cleared: { crypt: 1, 'r-keep': 1 }, free: true };
  return s;
}

test('many achievements met at once unlock together in table order with the same time', () => {
  const s = veteran();
  const T = JUNE + 777;
  const ev = F.checkAch(s, T);
  const tested = F.ACHIEVEMENTS.filter((a) => a.test).map((a) => a.id);
  assert.deepEqual(ev.map((e) => e.id), tested);
  assert.ok(ev.every((e) => e.type === 'ach' && e.name && e.icon));
  assert.deepEqual(Object.keys(s.ach), tested);
  assert.ok(Object.values(s.ach).every((t) => t === T));
  const before = json(s);
  assert.deepEqual(F.checkAch(s, T + 1), [], 'each once');
  assert.equal(json(s), before);
});

test('each tested condition at its threshold', () => {
  const rows = [
    ['wave-1', (s) => { s.wave.maxWon = 1; }],
    ['boss-1', (s) => { s.totals.bosses = 1; }],
    ['tier-3', (s) => { s.tier = 3; }],
    ['forge-fire', (s) => { s.keyRate = 200; }],
    ['relic-1', (s) => { s.relics = ['keystone']; }],
    ['deco-25', (s) => { F.DECO.filter((d) => d.r >= 0).slice(0, 25).forEach((d) => { s.curios[d.id] = 1; }); }],
    ['legendary', (s) => { s.curios['c-crown'] = 1; }],
    ['midwinter', (s) => { for (const id of ['c-yule', 'c-holly', 'c-ginger', 'c-crown']) s.curios[id] = 1; }],
    ['dungeon-1', (s) => { s.exp = { v: 1, hero: {}, cleared: { crypt: 1 } }; }],
    ['raid-1', (s) => { s.exp = { v: 1, hero: {}, cleared: { 'r-keep': 1 } }; }],
  ];
  for (const [id, setup] of rows) {
    const s = fresh(JUNE);
    setup(s);
    const ids = F.checkAch(s, 5).map((e) => e.id);
    assert.ok(ids.includes(id), `${id}: ${ids}`);
  }
  const s = fresh(JUNE);
  s.keyRate = 199.99;
  s.wave.maxWon = 99;
  F.DECO.filter((d) => d.r >= 0).slice(0, 24).forEach((d) => { s.curios[d.id] = 1; });
  const ids = F.checkAch(s, 5).map((e) => e.id);
  for (const id of ['forge-fire', 'wave-100', 'deco-25']) assert.ok(!ids.includes(id), id);
});

test('a condition met after earlier checks of the same state unlocks then, and a new record starts over', () => {
  const s = fresh(JUNE);
  assert.deepEqual(F.checkAch(s, 1).map((e) => e.id), []);
  s.wave.maxWon = 1;
  assert.deepEqual(F.checkAch(s, 2).map((e) => e.id), ['wave-1']);
  s.relics = F.RELICS.slice(1).map((r) => r.id).concat([F.RELICS[1].id]);
  assert.deepEqual(F.checkAch(s, 3).map((e) => e.id), ['relic-1'], 'a doubled relic does not stand in for a missing one');
  s.relics.push(F.RELICS[0].id);
  assert.deepEqual(F.checkAch(s, 4).map((e) => e.id), ['relic-24']);
  assert.deepEqual(F.checkAch(s, 5), []);
  s.ach = {};
  assert.deepEqual(F.checkAch(s, 6).map((e) => e.id), ['wave-1', 'relic-1', 'relic-24']);
});

test('twelve-nights needs 12 Midwinter chests opened within one season', () => {
  const s = F.create(1, at(2026, 12, 2));
  F.winterDay(s, F.season(at(2026, 12, 2)), []);
  const open = (n) => {
    for (let i = 0; i < n; i++) {
      s.chest.queue.push({ r: 2, why: 'winter', g: 0.5, lv: 1 });
      F.openChest(s, s.chest.queue.length - 1);
    }
  };
  open(11);
  assert.equal(s.winter.opened, 11);
  F.input(s, {}, at(2027, 1, 3));
  assert.equal(s.ach['twelve-nights'], undefined);
  F.input(s, {}, at(2027, 12, 1));
  assert.equal(s.winter.opened, 0, 'the count starts over each December');
  open(1);
  F.input(s, {}, at(2027, 12, 2));
  assert.equal(s.ach['twelve-nights'], undefined, '11 + 1 across two seasons is not enough');
  open(11);
  F.input(s, {}, at(2027, 12, 3));
  assert.equal(s.ach['twelve-nights'], at(2027, 12, 3));
  open(1);
  assert.equal(s.winter.opened, 13);
  // other chests do not count
  s.chest.queue.push({ r: 2, why: 'found', g: 1, lv: 1 });
  F.openChest(s, s.chest.queue.length - 1);
  assert.equal(s.winter.opened, 13);
});

test('unlock records once, with the given time or else the last input', () => {
  const s = fresh(JUNE);
  const ev = [];
  F.unlock(s, 'underdog', ev, 123);
  F.unlock(s, 'underdog', ev, 456);
  F.unlock(s, 'rested', ev);
  F.unlock(s, 'nope', ev, 1);
  F.unlock(s, '__proto__', ev, 1);
  assert.deepEqual(ev.map((e) => e.id), ['underdog', 'rested']);
  assert.equal(s.ach.underdog, 123);
  assert.equal(s.ach.rested, s.lastInput);
  assert.deepEqual(Object.keys(s.ach), ['underdog', 'rested']);
});

test('achievements stay when their condition no longer holds', () => {
  const s = fresh(JUNE);
  s.troops.knight = 1;
  s.hero.legends = ['aegis'];
  F.checkAch(s, 10);
  s.troops.knight = 0;
  s.hero.legends = [];
  F.checkAch(s, 20);
  assert.equal(s.ach.knight, 10);
  assert.equal(s.ach['legend-arms'], 10);
});

test('the rested achievement unlocks when a long pause fills the pool', () => {
  const s = fresh(JUNE);
  s.rested = 14000;
  const back = JUNE + 3600 * 1000 + 5;
  const ev = F.input(s, {}, back);
  assert.equal(s.rested, 15000);
  assert.deepEqual(ev.filter((e) => e.type === 'ach').map((e) => e.id), ['rested']);
  assert.equal(s.ach.rested, back);
});

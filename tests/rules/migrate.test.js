'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, clone, JUNE } = require('../support');

const NOW = JUNE + 3 * 86400000;

// A version 1 save: the old Citadel at tier 4, a click rate, an old week record.
function v1(tier = 0) {
  const s = fresh(JUNE, 11);
  s.v = 1;
  s.tier = tier;
  s.clickRate = 12;
  s.week = { id: '2025-W01', actions: 5, bosses: 1 };
  return s;
}

// Migration must never draw a number: the generator state is compared too.
function migrated(s) {
  const rng = s.rng;
  const out = F.migrate(s, NOW);
  assert.equal(out, s, 'the same record, changed in place');
  assert.equal(s.rng, rng, 'no random numbers drawn');
  return s;
}

test('a current state passes unchanged and is returned as the same record', () => {
  const s = fresh(JUNE);
  const before = json(s);
  assert.equal(F.migrate(s, NOW), s);
  assert.equal(json(s), before);
});

test('a played state passes unchanged', () => {
  const s = fresh(JUNE, 4);
  let t = JUNE;
  for (let i = 0; i < 3000; i++) {
    t += i % 500 === 0 ? 86400000 : 1000;
    F.input(s, { keys: 18, clicks: 2, meters: 3 }, t);
    if (i % 100 === 0) {
      F.openChest(s);
      F.equipBest(s);
      F.scrapJunk(s);
    }
  }
  assert.ok(s.wave.maxWon > 0 && s.map.explored > 0);
  const before = json(s);
  assert.equal(F.migrate(s, t), s);
  assert.equal(json(s), before);
});

const withV = (v) => {
  const s = fresh(JUNE);
  if (v === 'missing') delete s.v;
  else s.v = v;
  return s;
};
const without = (key) => {
  const s = fresh(JUNE);
  delete s[key];
  return s;
};

test('unusable states are rejected with null and left exactly as loaded', () => {
  const rows = [
    ['v 3', withV(3)],
    ['v 0', withV(0)],
    ['v 1.5', withV(1.5)],
    ['v missing', withV('missing')],
    ['v "2"', withV('2')],
    ['v null', withV(null)],
    ['v -1', withV(-1)],
    ['v NaN text', withV('NaN')],
    ['null', null],
    ['a list', [1, 2]],
    ['a number', 2],
    ['a text', '{"v":2}'],
    ['no wave', without('wave')],
    ['no chest', without('chest')],
    ['no buildings', without('buildings')],
    ['no week', without('week')],
    ['no settings', without('settings')],
    ['wave is a list', Object.assign(fresh(JUNE), { wave: [] })],
    // read by the gift chests, the new Champion and the task draw that the upgrade may add
    ['no relics, a chest to queue', (() => { const s = without('relics'); delete s.chest.queue; return s; })()],
    ['no troops, a Champion to make', (() => { const s = without('troops'); delete s.hero; return s; })()],
    ['no wounded, old curios to turn into chests', (() => { const s = without('wounded'); s.curios = { old: 2 }; return s; })()],
    ['no days, a task to draw', (() => { const s = without('days'); delete s.today.task; return s; })()],
    ['no relics', without('relics')],
    ['no troops', without('troops')],
    ['no wounded', without('wounded')],
    ['no days', without('days')],
    ['no ach and no totals', (() => { const s = without('ach'); delete s.totals; return s; })()],
    ['hero without eq', (() => { const s = fresh(JUNE); delete s.hero.eq; return s; })()],
    ['hero without bag', (() => { const s = fresh(JUNE); delete s.hero.bag; return s; })()],
    ['hero without legends', (() => { const s = fresh(JUNE); delete s.hero.legends; return s; })()],
    ['hero is a number', Object.assign(fresh(JUNE), { hero: 7 })],
    // unknown versions that carry every old field the upgrade would touch
    ['v 3 with old fields', (() => {
      const s = v1(4);
      s.v = 3;
      s.build = { tier: 4, days: 30 };
      delete s.ach;
      delete s.chest.queue;
      delete s.hero;
      s.curios = { 'old-curio': 3 };
      s.buildings.herald = { lvl: 2, cond: 0, repair: 0 };
      s.buildings.workshop = { lvl: 3, cond: 0, repair: 0 };
      s.wave.rally = 1;
      s.drill = {};
      delete s.today.task;
      return s;
    })()],
    ['v 1 without week', (() => { const s = v1(4); delete s.week; return s; })()],
    ['v 1 with a champion lacking its bag', (() => { const s = v1(4); delete s.hero.bag; s.clickRate = 3; return s; })()],
  ];
  for (const [name, s] of rows) {
    const before = JSON.stringify(s);
    let out;
    assert.doesNotThrow(() => {
      out = F.migrate(s, NOW);
    }, name);
    assert.equal(out, null, name);
    assert.equal(JSON.stringify(s), before, `${name}: the state was changed`);
  }
});

test('a version 1 state at each tier', () => {
  for (const [tier, want] of [[0, 0], [1, 1], [2, 2], [3, 3], [4, 7]]) {
    const s = migrated(v1(tier));
    assert.equal(s.v, 2);
    assert.equal(s.tier, want, `tier ${tier}`);
    assert.deepEqual(s.week, F.newWeek(NOW));
    assert.equal('clickRate' in s, false);
  }
});

test('a version 1 Citadel under way becomes the Ring Wall with its gold back', () => {
  const rows = [[30, 10], [10, 10], [4, 4]];
  for (const [days, after] of rows) {
    const s = v1(3);
    s.build = { tier: 4, days };
    s.gold = 5;
    migrated(s);
    assert.equal(s.gold, 9000005);
    assert.deepEqual(s.build, { tier: 4, days: after });
    assert.equal(s.tier, 3);
  }
  const s = v1(2);
  s.build = { tier: 3, days: 30 };
  migrated(s);
  assert.equal(s.gold, 0, 'other constructions are kept as they are');
  assert.deepEqual(s.build, { tier: 3, days: 30 });
});

test('missing chest queue and Champion each bring a golden gift chest', () => {
  const s = fresh(JUNE);
  delete s.chest.queue;
  migrated(s);
  assert.deepEqual(s.chest.queue, [{ r: 2, why: 'gift', g: 1, lv: 0.75 }]);

  const t = fresh(JUNE);
  delete t.chest.queue;
  delete t.hero;
  migrated(t);
  assert.deepEqual(t.chest.queue.map((c) => [c.r, c.why]), [[2, 'gift'], [2, 'gift']]);
  assert.deepEqual(Object.keys(t.hero.eq), ['weapon', 'helm', 'armor', 'shield', 'boots', 'amulet']);
  for (const g of F.GEAR) assert.deepEqual(t.hero.eq[g.slot], { slot: g.slot, r: 1, lv: 0.75, q: 1 });
  assert.deepEqual(t.hero.bag, []);
  assert.deepEqual(t.hero.legends, []);
  assert.deepEqual(t.hero.parts, {});
});

test('obsolete curios become wooden chests while the queue holds fewer than 60', () => {
  const s = fresh(JUNE);
  s.chest.queue = Array.from({ length: 5 }, () => ({ r: 1, why: 'loot', g: 1, lv: 1 }));
  s.curios = { 'old-a': 30, 'b-blue': 2, 'old-b': 25, 'old-c': 15 };
  migrated(s);
  assert.equal(s.chest.queue.length, 60);
  assert.deepEqual(s.chest.queue.slice(5).filter((c) => c.r === 0 && c.why === 'found').length, 55);
  assert.deepEqual(s.curios, { 'b-blue': 2 }, 'all obsolete entries removed');

  const t = fresh(JUNE);
  t.curios = { 'old-a': 2, 'c-crown': 1 };
  migrated(t);
  assert.equal(t.chest.queue.length, 3);
  assert.deepEqual(t.curios, { 'c-crown': 1 });
});

test('buildings that went away pay their gold back', () => {
  const rows = [
    ['workshop', 3, 500 + 1375 + 2281],
    ['workshop', 0, 0],
    ['treasury', 2, 400 + Math.round(400 * (1.25 + 1.5))],
    ['drillmaster', 1, 250],
    ['herald', 1, 150000],
    ['herald', 0, 0],
    ['tavern', 2, 3000],
    ['tavern', 0, 0],
  ];
  for (const [id, lvl, gold] of rows) {
    const s = fresh(JUNE);
    s.buildings[id] = { lvl, cond: 0, repair: 0 };
    migrated(s);
    assert.equal(s.gold, gold, `${id} ${lvl}`);
    assert.equal(id in s.buildings, false);
    assert.deepEqual(Object.keys(s.buildings).sort(), Object.keys(F.CFG.buildings).sort());
  }
});

test('the obsolete mercenary record is paid out and removed; the expedition record stays', () => {
  const s = fresh(JUNE);
  s.exp = { party: { bag: 123.6 }, gold: 5 };
  s.buildings.tavern = { lvl: 1, cond: 0, repair: 0 };
  migrated(s);
  assert.equal(s.gold, 3000 + 124);
  assert.equal('exp' in s, false);

  const t = fresh(JUNE);
  t.exp = { party: { bag: -50 } };
  migrated(t);
  assert.equal(t.gold, 0);
  assert.equal('exp' in t, false);

  for (const exp of [{ v: 1, party: { bag: 99 } }, { hero: { lvl: 1 }, party: { bag: 99 } }]) {
    const u = fresh(JUNE);
    u.exp = clone(exp);
    migrated(u);
    assert.deepEqual(u.exp, exp);
    assert.equal(u.gold, 0);
  }
});

test('fields of features that went away are removed, added ones filled in', () => {
  const s = fresh(JUNE);
  delete s.ach;
  delete s.site;
  delete s.chest.mins;
  s.chest.since = 5;
  delete s.deco;
  delete s.week.tasks;
  delete s.today.task;
  delete s.hero.parts;
  delete s.buildings.chapel;
  s.wave.bossesWon = 7;
  s.totals.chests = 40;
  s.wave.rally = 1;
  s.wave.prize = 2;
  s.wave.alt = 3;
  s.settings.rallyReserve = 4;
  s.settings.autoTrain = true;
  s.drill = { x: 1 };
  migrated(s);
  assert.deepEqual(s.ach, {});
  assert.equal(s.totals.bosses, 7);
  assert.equal(s.totals.chests, 0);
  assert.equal(s.totals.repaired, 0);
  assert.equal(s.site, null);
  assert.equal(s.chest.mins, 0);
  assert.equal('since' in s.chest, false);
  assert.deepEqual(s.deco, F.DECO_START);
  assert.notEqual(s.deco, F.DECO_START);
  assert.equal(s.week.tasks, 0);
  assert.ok(s.today.task && typeof s.today.task.id === 'string');
  assert.deepEqual(s.hero.parts, {});
  assert.deepEqual(s.buildings.chapel, { lvl: 0, cond: 0, repair: 0 });
  assert.deepEqual(s.wave, { n: 1, inTier: 0, progress: 0, weakened: false, maxWon: 0, bossesWon: 7 });
  assert.deepEqual(s.settings, { repairFirst: false });
  assert.equal('drill' in s, false);
  const again = json(s);
  assert.equal(F.migrate(s, NOW + 1), s);
  assert.equal(json(s), again, 'a migrated state migrates to itself');
});

test('dawnbreaker becomes stormfury in the list and on every item', () => {
  const s = fresh(JUNE);
  s.hero.legends = ['aegis', 'dawnbreaker'];
  s.hero.bag.push({ slot: 'weapon', r: 4, lv: 1, q: 1.1, leg: 'dawnbreaker' });
  s.hero.eq.weapon = { slot: 'weapon', r: 4, lv: 1, q: 1.1, leg: 'dawnbreaker' };
  migrated(s);
  assert.deepEqual(s.hero.legends, ['aegis', 'stormfury']);
  assert.equal(s.hero.bag[0].leg, 'stormfury');
  assert.equal(s.hero.eq.weapon.leg, 'stormfury');
  assert.equal(F.gearName(s.hero.eq.weapon), 'Stormfury, Blade of the Wind Lord');
});

test('an old save missing many sub-records migrates without a draw and plays on', () => {
  const s = v1(4);
  delete s.ach;
  delete s.site;
  delete s.chest.queue;
  delete s.chest.mins;
  delete s.curios;
  delete s.deco;
  delete s.hero;
  delete s.today.task;
  s.buildings.workshop = { lvl: 2, cond: 0, repair: 0 };
  migrated(s);
  assert.equal(s.tier, 7);
  assert.equal(s.chest.queue.length, 2);
  assert.doesNotThrow(() => F.input(s, { keys: 10, meters: 5 }, NOW + 1000));
  assert.ok(F.openChest(s));
});

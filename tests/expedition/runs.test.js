'use strict';
// Whole runs: catching up after a pause, the first loss, turning back,
// casualties, freeing the land, heroic runs and the weekly raid bonus.
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, X, T0, MIN, json, findRng, company, byClass, gearUp, add, endOf } = require('../support/expedition.js');

const HOUR = 3600000;

// A party that wins everything at Mossy Barrow.
function strong(s) {
  for (const m of s.exp.roster) gearUp(s, m, 1, 900);
  return s.exp.roster.map((m) => m.id);
}

test('after a pause the next tick decides every encounter due, each with its own typing', () => {
  const s = company();
  assert.ok(X.start(s, 'barrow', ['hero', ...strong(s)], T0));
  const run = s.exp.run;
  const seg = X.segDur(run);
  X.tick(s, T0 + 1000, seg / 1000); // a full segment's worth in segment 0
  X.tick(s, T0 + seg + 1000, seg / 4000); // a quarter in segment 1
  assert.equal(run.step, 1);
  const ev = X.tick(s, T0 + 5 * HOUR, 0);
  assert.deepEqual(ev.map((e) => e.k), ['enc', 'enc', 'enc', 'enc', 'done']);
  assert.deepEqual(ev.slice(0, 4).map((e) => [e.i, e.focus]), [[1, 0.25], [2, 0], [3, 0], [4, 0]]);
  const done = ev[4];
  assert.equal(done.won, true);
  assert.equal(s.exp.run, null);
  assert.equal(s.exp.cleared.barrow, 1);
  assert.equal(s.exp.last.cleared, 5);
  assert.equal(s.exp.last.at, T0 + 5 * HOUR);
  // Encounters are logged at the end of their own segments.
  const times = s.exp.clog.filter((e) => e.text.startsWith('✓ ') && e.text.includes(' · ')).map((e) => e.t);
  assert.ok(times.includes(T0 + 4 * seg) && times.includes(T0 + 5 * seg));
  F.checkAch(s, T0 + 5 * HOUR, []);
  assert.ok(s.ach['dungeon-1'], 'clearing a dungeon earns its achievement');
});

test('the first loss ends the run at once; later encounters stay undecided', () => {
  const s = company();
  assert.ok(X.start(s, 'bonegate', ['hero', ...s.exp.roster.map((m) => m.id)], T0));
  const ev = X.tick(s, T0 + 10 * HOUR);
  const encs = ev.filter((e) => e.k === 'enc');
  assert.equal(encs[encs.length - 1].won, false);
  assert.ok(encs.slice(0, -1).every((e) => e.won));
  const done = ev[ev.length - 1];
  assert.equal(done.k, 'done');
  assert.equal(done.won, false);
  assert.equal(done.gold, 0);
  assert.ok(done.loss);
  assert.equal(s.exp.last.cleared, encs.length - 1);
  assert.equal(s.exp.last.loss, done.loss);
  assert.match(s.exp.clog.find((e) => e.text.startsWith('✗ Bonegate ·')).text, new RegExp(`· ${encs.length - 1}/5$`));
});

test('turning back decides the encounters already due first, a won final boss included', () => {
  const s = company();
  assert.ok(X.start(s, 'barrow', ['hero', ...strong(s)], T0));
  const gold = s.gold;
  const done = X.abort(s, endOf(s) + MIN);
  assert.equal(done.won, true, 'every encounter was due and won');
  assert.equal(done.encs.length, 5);
  assert.ok(done.gold > 0);
  assert.ok(s.gold - gold >= done.gold, 'the reward is paid (a scrapped castle piece may add to it)');
  assert.equal(s.exp.cleared.barrow, 1);
  assert.equal(s.exp.run, null);
});

test('turning back mid-run: no gold, no casualties, experience and loot kept', () => {
  const s = company();
  assert.ok(X.start(s, 'barrow', ['hero', ...strong(s)], T0));
  const seg = X.segDur(s.exp.run);
  const rng = s.rng;
  X.tick(s, T0 + 2 * seg + 1);
  const roster = s.exp.roster.length;
  const gold = s.gold;
  const done = X.abort(s, T0 + 2 * seg + 2);
  assert.notEqual(s.rng, rng);
  assert.equal(done.won, false);
  assert.equal(done.loss, null);
  assert.equal(done.gold, 0);
  assert.equal(s.gold, gold);
  assert.equal(s.exp.roster.length, roster);
  assert.deepEqual(done.encs, []);
  assert.equal(s.exp.last.cleared, 2);
  assert.ok(done.loot.length >= 1, 'the first boss\'s loot stays');
  assert.ok(Object.keys(s.exp.last.xp).length === 5);
  assert.equal(s.exp.cleared.barrow, undefined);
  assert.equal(X.abort(s, T0 + 3 * seg), null);
});

test('casualties: the Champion is wounded for four hours, never removed; a fallen recruit leaves its gear', () => {
  const s = company();
  const list = ['hero', ...s.exp.roster.map((m) => m.id)];
  assert.ok(X.start(s, 'barrow', list, T0));
  const run = s.exp.run;
  run.result[0] = false;
  run.step = 1;
  // The Champion and the warden are hit: their first draws are below 0.042.
  const fallers = s.exp.roster.slice();
  s.rng = findRng((u) => u[0] < 0.04 && u[1] < 0.04, 2, 31);
  const before = s.exp.bag.length;
  const loss = X.casualties(s, run, T0 + HOUR);
  assert.equal(loss.wounded, true);
  assert.equal(s.exp.hero.wounded, T0 + 5 * HOUR);
  assert.equal(X.woundedLeft(s, T0 + HOUR), 4 * HOUR);
  assert.equal(loss.fallen[0], `${fallers[0].name} (1)`);
  assert.ok(!s.exp.roster.includes(fallers[0]));
  assert.equal(before, 0);
  for (const it of Object.values(fallers[0].eq).filter(Boolean)) {
    assert.ok(s.exp.bag.includes(it) || loss.broken.includes(it.name), `${it.name} to the bag or broken`);
  }
  assert.equal(s.exp.clog.find((e) => e.text.startsWith('Champion wounded')).text, 'Champion wounded · 4 h');
  assert.ok(s.exp.clog.some((e) => e.text === `✝ ${fallers[0].name} fell` && e.cls === 'lost'));
});

test('a survivor\'s armour may be worn down or break; weapons are never hit', () => {
  for (const breaks of [false, true]) {
    const s = company();
    const ranger = byClass(s, 'ranger');
    gearUp(s, ranger, 5, 5);
    assert.ok(X.start(s, 'barrow', [ranger.id], T0));
    const run = s.exp.run;
    run.result[0] = false;
    run.step = 1;
    // Not hit (above 0.06), worn (below 0.35), the first of four pieces, then break or not.
    s.rng = findRng((u) => u[0] > 0.5 && u[1] < 0.3 && u[2] < 0.25 && (breaks ? u[3] < 0.15 : u[3] > 0.15), 4, 5);
    const loss = X.casualties(s, run, T0);
    if (breaks) {
      assert.equal(ranger.eq.helm, null);
      assert.deepEqual(loss.broken, ["Recruit's Mask"]);
    } else {
      assert.equal(ranger.eq.helm.il, 3);
      assert.equal(ranger.eq.helm.worn, 1);
      assert.deepEqual(loss.worn, [`${ranger.name}: Recruit's Mask`]);
    }
    assert.equal(ranger.eq.weapon.il, 5);
  }
});

test('the final raid frees the land: castle power rises by a tenth, heroic runs open', () => {
  const s = company();
  s.exp.cleared = { pass: 1, 'r-cathedral': 1, 'r-ogre': 1 };
  const power = F.power(s);
  assert.equal(X.canStart(s, 'barrow', ['hero'], true, T0), false);
  assert.ok(X.start(s, 'r-sauros', strong(s), T0));
  const ev = X.tick(s, T0 + 4 * HOUR);
  const done = ev[ev.length - 1];
  assert.equal(done.won, true);
  assert.equal(done.freed, true);
  assert.equal(s.exp.free, T0 + 4 * HOUR);
  assert.equal(s.exp.clog[0].text, 'Sauros has fallen. The land is free.');
  assert.ok(Math.abs(F.power(s) - power * 1.1) < 1e-9);
  assert.equal(X.canStart(s, 'barrow', ['hero'], true, T0 + 4 * HOUR), true);
  F.checkAch(s, T0 + 4 * HOUR, []);
  assert.ok(s.ach.sauros && s.ach['raid-1']);
  // A second win frees nothing more.
  assert.ok(X.start(s, 'r-sauros', strong(s), T0 + 5 * HOUR));
  const again = X.tick(s, T0 + 9 * HOUR);
  assert.equal(again[again.length - 1].freed, false);
  assert.equal(s.exp.free, T0 + 4 * HOUR);
});

test('the weekly raid bonus: once per place and difficulty in each ISO week, booked in the week the run set out', () => {
  // Sunday 14 June 2026, 23:00: the run ends on Monday, in the next ISO week.
  const sunday = new Date(2026, 5, 14, 23, 0).getTime();
  const monday = new Date(2026, 5, 15, 10, 0).getTime();
  const s = company();
  s.exp.cleared = { pass: 1 };
  const raid = X.PLACE_BY_ID['r-cathedral'];
  assert.ok(X.weeklyOpen(s, raid, sunday, false));
  assert.ok(X.start(s, 'r-cathedral', strong(s), sunday));
  assert.equal(s.exp.run.week, true);
  const ev = X.tick(s, sunday + 3 * HOUR);
  assert.equal(ev[ev.length - 1].week, true);
  assert.deepEqual(s.exp.week, { id: F.isoWeek(sunday), done: { 'r-cathedral': 1 } });
  assert.equal(X.weeklyOpen(s, raid, sunday + 30 * MIN, false), false, 'spent for the rest of that week');
  assert.equal(X.weeklyOpen(s, raid, monday, false), true, 'open again in the next week');
  s.exp.free = 1;
  assert.equal(X.weeklyOpen(s, raid, sunday + 30 * MIN, true), true, 'heroic has a bonus of its own');
  assert.equal(X.weeklyOpen(s, X.PLACE_BY_ID.barrow, monday, false), false, 'dungeons have none');
  assert.ok(X.start(s, 'r-cathedral', strong(s), monday));
  assert.equal(s.exp.run.week, true);
  X.tick(s, monday + 3 * HOUR);
  assert.deepEqual(s.exp.week, { id: F.isoWeek(monday), done: { 'r-cathedral': 1 } });
});

test('a second roll is used at most once per run however many members have it', () => {
  const s = company();
  for (const m of s.exp.roster) gearUp(s, m, 14, 1);
  add(s, 'priest', 14);
  gearUp(s, s.exp.roster[4], 14, 1);
  assert.ok(X.start(s, 'bonegate', s.exp.roster.map((m) => m.id), T0));
  assert.deepEqual(s.exp.run.rr, { boss: 1, any: 1 });
  const ev = X.tick(s, T0 + HOUR);
  const lines = s.exp.last.log.join('\n');
  assert.ok((lines.match(/Resurrection!/g) || []).length <= 1);
  assert.ok((lines.match(/Last Stand!/g) || []).length <= 1);
  assert.equal(ev[ev.length - 1].won, false);
});

test('spells learnt and levels gained on a run are reported', () => {
  const s = company();
  const ids = strong(s);
  // One point short of level 4: the first win brings it and its spell.
  for (const m of s.exp.roster) Object.assign(m, { lv: 3, xp: 449 });
  assert.ok(X.start(s, 'cove', ids, T0));
  const ev = X.tick(s, T0 + HOUR);
  const done = ev[ev.length - 1];
  assert.equal(done.won, true);
  assert.deepEqual(done.ups.map((u) => u.to), [4, 4, 4, 4]);
  assert.deepEqual(done.spells.map((x) => x.spell).sort(), ['Frost Nova', 'Renew', 'Shield Wall', 'Volley']);
  assert.equal(json(s.exp.last.spells), json(done.spells));
});

test('turning back after a fight already lost is that loss, with its casualties', () => {
  const s = company();
  assert.ok(X.start(s, 'bonegate', ['hero', ...s.exp.roster.map((m) => m.id)], T0));
  const done = X.abort(s, T0 + 10 * HOUR);
  assert.equal(done.won, false);
  assert.ok(done.encs.length >= 1 && !done.encs[done.encs.length - 1].won);
  assert.ok(done.loss, 'a real loss rolls casualties');
  assert.ok(!s.exp.last.log.includes('The party turns back.'));
});

'use strict';
// Deciding one encounter from a fixed state: the draws it takes, the second
// roll, the log line, experience, loot and the barracks.
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, X, T0, findRng, company, gearUp, draws, json } = require('../support/expedition.js');

const WIN = (u) => u[0] < 0.001;
const LOSE = (u) => u[0] > 0.999;

// The four volunteers and the Champion at Mossy Barrow; with `rolls`, at
// level 14 in worn-out gear at the Sunken Chapel, so the priest and the
// warden have their second rolls and every fight can go either way.
function atBarrow(rolls = false) {
  const s = company(1, T0);
  for (const m of s.exp.roster) gearUp(s, m, rolls ? 14 : 3, rolls ? 1 : 3);
  const ids = ['hero', ...s.exp.roster.map((m) => m.id)];
  assert.ok(X.start(s, rolls ? 'chapel' : 'barrow', ids, T0));
  return s;
}

function decide(s, i, when) {
  const run = s.exp.run;
  for (let k = 0; k < i; k++) run.result[k] = true;
  run.step = i;
  s.rng = findRng(when, 8, 4242);
  return draws(s, () => X.resolve(s, run, i, T0 + (i + 1) * X.segDur(run)));
}

test('a won pack draws the roll and one spell for each of the first three members: four numbers', () => {
  const s = atBarrow();
  const { result: ev, n } = decide(s, 0, WIN);
  assert.equal(n, 4);
  assert.equal(ev.won, true);
  assert.deepEqual(ev.loot, []);
  assert.equal(s.exp.run.result[0], true);
  assert.equal(s.exp.clog[0].cls, '');
});

test('a won boss adds its loot: rarity, owner, slot, item level and for hands the kind', () => {
  const s = atBarrow();
  const { result: ev, n } = decide(s, 1, WIN);
  assert.equal(ev.loot.length, 1);
  const it = ev.loot[0];
  const hands = it.slot === 'weapon' || it.slot === 'shield';
  assert.equal(n, 4 + 4 + (hands ? 1 : 0));
  assert.ok(it.il >= 1 + 0 && it.il <= 1 + 3, 'a boss of Mossy Barrow drops item level 1 to 4');
  assert.equal(it.from, 'barrow');
  assert.deepEqual(s.exp.run.loot, [it.id]);
  assert.equal(s.exp.bag[s.exp.bag.length - 1], it);
  assert.equal(s.exp.clog[0].cls, 'find');
});

test('a won fight is never rolled again, and keeps its second roll for later', () => {
  const s = atBarrow(true);
  assert.deepEqual(s.exp.run.rr, { boss: 1, any: 1 });
  const { result: ev, n } = decide(s, 1, WIN);
  assert.equal(ev.won, true);
  const hands = ev.loot[0].slot === 'weapon' || ev.loot[0].slot === 'shield';
  assert.equal(n, 4 + 4 + (hands ? 1 : 0), 'the roll, three casts and the loot, no second roll');
  assert.deepEqual(s.exp.run.rr, { boss: 1, any: 1 });
  assert.ok(!s.exp.run.log[1].includes('!'));
});

test('second rolls after a loss: the boss roll at bosses, the any roll at packs, each once', () => {
  // encounter, second rolls available, roll used, draws
  const rows = [
    [1, { boss: 1, any: 1 }, 'boss', 5],
    [4, { boss: 1, any: 0 }, 'boss', 5],
    [0, { boss: 1, any: 1 }, 'any', 5],
    [0, { boss: 1, any: 0 }, null, 4],
    [1, { boss: 0, any: 0 }, null, 4],
  ];
  for (const [i, rr, used, n] of rows) {
    const s = atBarrow(true);
    s.exp.run.rr = Object.assign({}, rr);
    const d = decide(s, i, (u) => u[0] > 0.95 && u[4] > 0.95);
    assert.equal(d.n, n, `encounter ${i} with ${JSON.stringify(rr)}`);
    assert.equal(d.result.won, false);
    const left = Object.assign({}, rr);
    if (used) left[used] = 0;
    assert.deepEqual(s.exp.run.rr, left);
    const line = s.exp.run.log[s.exp.run.log.length - 1];
    if (used === 'boss') assert.match(line, / · Ilsa: Last Stand! · /);
    if (used === 'any') assert.match(line, / · Alys: Resurrection! · /);
    if (!used) assert.ok(!line.includes('!'));
  }
});

test('a lost fight won on its second roll counts as won', () => {
  const s = atBarrow(true);
  const { result: ev, n } = decide(s, 1, (u) => u[0] > 0.95 && u[4] < 0.001);
  assert.equal(ev.won, true);
  assert.ok(n >= 5);
  assert.equal(s.exp.run.rr.boss, 0);
});

test('the log line of an encounter: result, name, casts, chance and typing focus', () => {
  const s = atBarrow();
  const run = s.exp.run;
  run.typed[0] = X.segDur(run) / 1000 / 2; // half of one action per second
  const { result: ev } = decide(s, 0, WIN);
  assert.equal(ev.focus, 0.5);
  const casts = 'Champion: Cleave · Ilsa: Taunt · Alys: Mend';
  assert.equal(run.log[1], `✓ Barrow pack · ${casts} · ${Math.round(ev.chance * 100)}% (⌨ 50%)`);
  assert.equal(s.exp.clog[0].text, run.log[1]);
  assert.equal(s.exp.clog[0].t, T0 + X.segDur(run));
  const t = atBarrow();
  decide(t, 0, LOSE);
  assert.match(t.exp.run.log[1], /^✗ Barrow pack · .* · \d+%$/);
  assert.equal(t.exp.clog[0].cls, 'lost');
});

test('won encounters train the members at home up to two levels below the best in the party', () => {
  const s = atBarrow();
  s.exp.run.party = ['hero', s.exp.roster[0].id];
  const home = s.exp.roster.slice(1);
  Object.assign(home[0], { lv: 1, xp: 0 });
  Object.assign(home[1], { lv: 1, xp: 145 });
  Object.assign(home[2], { lv: 2, xp: 0 });
  s.exp.roster[0].lv = 4;
  decide(s, 0, WIN);
  // The party's best is level 4, so the cap is 2; a Barrow pack's x is 23,
  // of which the barracks give 0.3: 7 experience.
  assert.deepEqual([home[0].lv, home[0].xp], [1, 7]);
  assert.deepEqual([home[1].lv, home[1].xp], [2, 2]);
  assert.deepEqual([home[2].lv, home[2].xp], [2, 0], 'a member at the cap trains no further');
  assert.deepEqual(s.exp.run.bench, { [home[1].id]: 2 });
  assert.ok(!(home[0].id in s.exp.run.xp), 'training is not noted as the run\'s experience');
});

test('an epic boss drop carries the boss\'s name; other drops the place\'s theme', () => {
  const s = company();
  const p = X.PLACE_BY_ID.barrow;
  const epic = X.item(s, 'weapon', 3, 4, 'tank', p, 'Rotgut the Gravedigger', 'hammer');
  assert.equal(epic.name, "Rotgut's Warhammer");
  assert.equal(X.item(s, 'helm', 3, 4, 'heal', p, 'Old Mother Moss').name, "Moss's Hood");
  assert.equal(X.item(s, 'shield', 2, 4, 'tank', p, 'Rotgut the Gravedigger', 'shield').name, 'Barrow Shield');
  assert.equal(X.item(s, 'boots', 0, 4, 'dps', p, 'Rotgut the Gravedigger').name, "Recruit's Treads");
  assert.equal(X.item(s, 'amulet', 2, 4, 'heal', null, null).name, 'Fine Pendant');
  assert.equal(X.item(s, 'amulet', 3, 40, 'heal', X.PLACE_BY_ID['r-sauros'], 'Sauros the Warlock').name, "Sauros's Pendant");
  assert.equal(X.item(s, 'helm', 3, 30, 'tank', X.PLACE_BY_ID.bonegate, 'Gatewarden Mortis').name, "Mortis's Greathelm");
  // One word of the boss's own name, and always "'s", names ending in s too.
  for (const place of X.PLACES) {
    for (const boss of place.bosses) {
      const owner = X.BOSS_OWNER[boss];
      assert.match(owner, /^[A-Z][\w-]*'s$/, boss);
      assert.ok(boss.split(' ').includes(owner.slice(0, -2)), boss + ': ' + owner);
    }
  }
});

test('the final boss of a raid with the weekly bonus drops six pieces', () => {
  const s = company();
  s.exp.cleared = { pass: 1 };
  const list = s.exp.roster.map((m) => gearUp(s, m, 1, 900).id);
  assert.ok(X.start(s, 'r-cathedral', list, T0));
  assert.equal(s.exp.run.week, true);
  const run = s.exp.run;
  for (let k = 0; k < 6; k++) run.result[k] = true;
  run.step = 6;
  const ev = X.resolve(s, run, 6, T0 + run.dur);
  assert.equal(ev.won, true);
  const pieces = ev.loot.filter((it) => it.r < 4);
  assert.equal(pieces.length, 6);
  for (const it of pieces) {
    assert.equal(it.il, 25 + 8);
    assert.ok(it.r === 2 || it.r === 3);
  }
  assert.equal(json(run).includes('"heroGear"'), false);
});

test('a raid legendary from the final boss has its own name, slot, kind and role at item level L + 8', () => {
  const s = company();
  s.exp.cleared = { pass: 1, 'r-cathedral': 1, 'r-ogre': 1 };
  s.exp.week = { id: F.isoWeek(T0), done: { 'r-sauros': 1 } };
  const list = s.exp.roster.map((m) => gearUp(s, m, 1, 900).id);
  assert.ok(X.start(s, 'r-sauros', list, T0));
  const run = s.exp.run;
  for (let k = 0; k < 6; k++) run.result[k] = true;
  run.step = 6;
  // Roll, three casts, four pieces of five draws at most (no hands: four),
  // then the legendary's chance: find a state where that chance hits.
  let found = null;
  for (let start = 1; start < 5000 && !found; start++) {
    const t = JSON.parse(JSON.stringify(s));
    t.rng = start * 7919;
    const ev = X.resolve(t, t.exp.run, 6, T0 + run.dur);
    if (ev.won && ev.loot.some((it) => it.r === 4)) found = ev;
  }
  assert.ok(found, 'some state gives the legendary');
  const leg = found.loot.find((it) => it.r === 4);
  const row = X.PLACE_BY_ID['r-sauros'].legends.find((l) => l.name === leg.name);
  assert.ok(row, leg.name);
  assert.deepEqual([leg.slot, leg.wt, leg.role, leg.il, leg.from], [row.slot, row.wt === null ? undefined : row.wt, row.role, 48, 'r-sauros']);
  assert.equal(found.loot.length, 5);
});

test('typing counts for the segment its tick falls in', () => {
  const s = atBarrow();
  const run = s.exp.run;
  const seg = X.segDur(run);
  X.tick(s, T0 + seg - 1, 7);
  X.tick(s, T0 + seg + 1, 5);
  assert.equal(run.typed[0], 7, 'the last moment of a segment counts for it');
  assert.equal(run.typed[1], 5, 'a tick after its end counts for the next');
  assert.equal(run.step, 1, 'the tick after the end decided the first encounter');
});

'use strict';
// The expedition numbers as tables: experience, seats, the chance curve,
// durations and requirements, casualty odds and rewards.
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, X, T0, MIN, findRng, company, ids, gearUp, add, endOf } = require('../support/expedition.js');

const close = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) < eps, `${a} ≈ ${b}`);

test('experience: levels and the remainder from level 1, up to the top at 40', () => {
  const rows = [
    [149, 1, 149], [150, 2, 0], [449, 2, 299], [450, 3, 0], [116999, 39, 5849], [117000, 40, 0], [500000, 40, 0],
  ];
  for (const [xp, lv, rest] of rows) {
    const s = company();
    const m = s.exp.roster[0];
    X.gainXp(s, m, xp, null);
    assert.deepEqual([m.lv, m.xp], [lv, rest], `${xp} experience`);
  }
});

test('experience of the Champion goes to its chosen role only', () => {
  const s = company();
  X.setHeroRole(s, 'heal');
  X.gainXp(s, X.heroMember(s), 450, null);
  assert.deepEqual(s.exp.hero.lv, { tank: 1, heal: 3, dps: 1 });
  assert.equal(X.topLv(s), 3);
});

test('xpMult: full up to four levels above the place, then a quarter less per level, at least a tenth', () => {
  const rows = [[1, 1, 1], [5, 1, 1], [6, 1, 0.75], [8, 1, 0.25], [9, 1, 0.1], [40, 1, 0.1], [24, 20, 1], [26, 20, 0.5]];
  for (const [lv, L, mult] of rows) close(X.xpMult(lv, L), mult);
});

// A party of `n` level-10 members in full kits of item level 10: tanks and
// healers as the place's kind needs them, the rest rangers.
function party(s, n, kind) {
  const list = kind === 'raid' ? ['warden', 'warden', 'priest', 'priest', 'priest', 'priest'] : ['warden', 'priest'];
  while (list.length < n) list.push('ranger');
  s.exp.roster = [];
  return list.slice(0, n).map((cls) => gearUp(s, add(s, cls, 10), 10, 10).id);
}

test('empty seats cost 1.2 levels each in a dungeon and 0.4 in a raid', () => {
  const rows = [
    ['dungeon', 5, 0, null], ['dungeon', 4, 1.2, '1 empty'], ['dungeon', 2, 3.6, '3 empty'],
    ['raid', 20, 0, null], ['raid', 16, 1.6, '4 empty'], ['raid', 6, 5.6, '14 empty'],
  ];
  for (const [kind, n, pen, note] of rows) {
    const s = company();
    const ps = X.partyScore(s, party(s, n, kind), kind, 'final');
    const bonus = ps.party.reduce((a, m) => a + X.spellBonus(m, 'final'), 0) / ps.party.length;
    close(ps.score, 10 + bonus - pen);
    assert.deepEqual(ps.notes, note ? [note] : [], `${kind} of ${n}`);
  }
});

test('a missing tank or healer costs 3 levels each; the Champion counts in its chosen role', () => {
  const s = company();
  const [tank, heal, dps] = [s.exp.roster[0], s.exp.roster[1], s.exp.roster[2]];
  for (const m of [tank, heal, dps]) gearUp(s, m, 10);
  const base = X.partyScore(s, [tank.id, heal.id, dps.id], 'dungeon', 'trash');
  const noHeal = X.partyScore(s, [tank.id, dps.id, s.exp.roster[3].id], 'dungeon', 'trash');
  assert.deepEqual(noHeal.notes, ['no healer', '2 empty']);
  const raid = X.partyScore(s, [tank.id], 'raid', 'trash');
  assert.deepEqual(raid.notes, ['no tank', 'no healer', '19 empty']);
  close(X.partyScore(s, [tank.id], 'raid', 'trash').score,
    X.effLv(tank) + X.spellBonus(tank, 'trash') - 3 * 1 - 3 * 4 - 0.4 * 19);
  assert.deepEqual(base.notes, ['2 empty']);
  const alone = X.partyScore(s, ['hero'], 'dungeon', 'boss');
  assert.deepEqual(alone.notes, ['no tank', 'no healer', '4 empty']);
  X.setHeroRole(s, 'tank');
  assert.deepEqual(X.partyScore(s, ['hero'], 'dungeon', 'boss').notes, ['no healer', '4 empty']);
  assert.deepEqual(X.partyScore(s, [], 'dungeon', 'boss'), { score: -99, party: [], notes: ['empty'], roles: { tank: 0, heal: 0, dps: 0 } });
});

test('the chance curve', () => {
  const rows = [[0, 0.5], [1, 0.7685247834990175], [-1, 0.2314752165009825], [2, 0.9168273035060777], [-5, 0.0024726231566347743]];
  for (const [d, c] of rows) close(X.chance(d), c, 1e-12);
});

test('durations, segments and requirements of every place', () => {
  const rows = [
    ['barrow', 11, 5, 0.5, 2, 2.7], ['cove', 14, 5, 3.5, 5, 5.7], ['chapel', 18, 5, 7.5, 9, 9.7],
    ['mine', 22, 5, 11.5, 13, 13.7], ['hollow', 26, 5, 15.5, 17, 17.7], ['pass', 30, 5, 19.5, 21, 21.7],
    ['crypts', 35, 5, 24.5, 26, 26.7], ['bonegate', 40, 5, 29.5, 31, 31.7],
    ['r-cathedral', 140, 7, 26.5, 28, 28.7], ['r-ogre', 154, 7, 33.5, 35, 35.7], ['r-sauros', 170, 7, 41.5, 43, 43.7],
  ];
  assert.deepEqual(X.PLACES.map((p) => p.id), rows.map((r) => r[0]));
  for (const [id, minutes, n, trash, boss, final] of rows) {
    const s = company();
    const p = X.PLACE_BY_ID[id];
    s.exp.cleared = { pass: 1, 'r-cathedral': 1, 'r-ogre': 1 };
    assert.ok(X.start(s, id, ['hero'], T0), id);
    assert.equal(s.exp.run.dur, minutes * MIN, id);
    assert.equal(s.exp.run.n, n);
    assert.equal(X.segDur(s.exp.run), (minutes * MIN) / n);
    assert.equal(X.runLeft(s.exp.run, T0 + MIN), (minutes - 1) * MIN);
    close(X.encReq(p, 'trash', false), trash);
    close(X.encReq(p, 'boss', false), boss);
    close(X.encReq(p, 'final', true), final + 4);
  }
});

test('encounter names: packs by theme, bosses in their order', () => {
  const p = X.PLACE_BY_ID['r-ogre'];
  assert.deepEqual(X.encsOf(p).map((_, i) => X.bossName(p, i)), [
    'Ogrish pack', 'Gorruk the Gatebreaker', 'Ogrish pack', 'Hok and Mok', 'Ogrish pack', 'Butcher Vargash', 'High King Ogdrum',
  ]);
  const b = X.PLACE_BY_ID.barrow;
  assert.deepEqual(X.encsOf(b).map((_, i) => X.bossName(b, i)), [
    'Barrow pack', 'Rotgut the Gravedigger', 'Barrow pack', 'Old Mother Moss', 'Grimbald the Barrow King',
  ]);
});

// A lost run at `placeId`, lost at encounter `at`, with the party `list`.
function lostRun(s, placeId, list, at) {
  s.exp.cleared = { pass: 1, 'r-cathedral': 1, 'r-ogre': 1 };
  assert.ok(X.start(s, placeId, list, T0));
  const run = s.exp.run;
  for (let i = 0; i < at; i++) run.result[i] = true;
  run.result[at] = false;
  run.step = at + 1;
  return run;
}

test('casualty odds: the first party member falls just below the chance and stays just above it', () => {
  // place, encounter lost, classes of the party, chance of falling
  const rows = [
    ['barrow', 0, ['ranger', 'mage'], 0.06],
    ['barrow', 1, ['priest', 'ranger'], 0.12 * 0.7],
    ['barrow', 4, ['ranger'], 0.18],
    ['r-sauros', 6, ['ranger', 'mage', 'ranger'], 0.18 * 0.6],
    ['r-sauros', 1, ['mage', 'priest', 'priest'], 0.12 * 0.6 * 0.85],
    ['r-cathedral', 0, ['ranger', 'priest', 'priest', 'priest', 'priest', 'priest'], 0.06 * 0.6 * 0.7],
  ];
  for (const [placeId, at, classes, p] of rows) {
    for (const [lo, hi, falls] of [[p - 5e-4, p, true], [p, p + 5e-4, false]]) {
      const s = company();
      s.exp.roster = [];
      const list = classes.map((cls) => add(s, cls, 5).id);
      const run = lostRun(s, placeId, list, at);
      const first = s.exp.roster[0];
      s.rng = findRng((u) => u[0] >= lo && u[0] < hi, 1, 777);
      const loss = X.casualties(s, run, T0);
      assert.equal(loss.fallen[0] === `${first.name} (5)`, falls, `${placeId} at ${at}: ${lo}..${hi}`);
      assert.equal(s.exp.roster.includes(first), !falls);
    }
  }
});

test('rewards of a won run: gold by place, raid, weekly bonus and heroic level', () => {
  // place, heroic, weekly bonus, gold (gold per key 1, first tier)
  const rows = [
    ['barrow', false, false, 115], ['bonegate', false, false, 550], ['barrow', true, false, 175],
    ['r-cathedral', false, false, 1425], ['r-cathedral', false, true, 2850], ['r-sauros', false, true, 4200],
    ['r-sauros', true, true, 4560],
  ];
  for (const [id, heroic, week, gold] of rows) {
    const s = company();
    s.exp.cleared = { pass: 1, 'r-cathedral': 1, 'r-ogre': 1 };
    s.exp.free = T0 - 1;
    s.exp.week = { id: F.isoWeek(T0), done: week ? {} : { [id + (heroic ? ':h' : '')]: 1 } };
    assert.ok(X.start(s, id, ['hero'], T0, heroic));
    assert.equal(s.exp.run.week, week, id);
    s.exp.run.result.fill(true);
    s.exp.run.step = s.exp.run.n;
    const before = s.gold;
    const done = X.finish(s, T0 + 1);
    assert.equal(done.gold, gold, `${id} heroic ${heroic} week ${week}`);
    assert.equal(s.gold - before, gold);
    assert.equal(done.week, week);
    assert.equal(s.exp.cleared[id], (id === 'r-cathedral' ? 2 : 1));
    if (heroic) assert.equal(s.exp.heroic[id], 1);
    if (week) assert.equal(s.exp.week.done[id + (heroic ? ':h' : '')], 1);
  }
});

test('experience of a won encounter by type, place and difficulty; a higher level earns less', () => {
  // place, encounter, heroic, level, experience gained
  const rows = [
    ['barrow', 0, false, 1, 23], ['barrow', 1, false, 1, 46], ['barrow', 4, false, 1, 69],
    ['bonegate', 4, false, 1, 330], ['r-cathedral', 0, false, 1, 143], ['r-cathedral', 6, false, 1, 428],
    ['barrow', 0, true, 1, 35], ['barrow', 0, false, 6, 17], ['barrow', 0, true, 6, 35],
  ];
  for (const [id, at, heroic, lv, gained] of rows) {
    const s = company();
    s.exp.cleared = { pass: 1 };
    s.exp.free = T0 - 1;
    const m = gearUp(s, s.exp.roster[2], lv, 900);
    s.exp.roster = [m];
    assert.ok(X.start(s, id, [m.id], T0, heroic));
    const run = s.exp.run;
    for (let i = 0; i < at; i++) run.result[i] = true;
    run.step = at;
    const ev = X.resolve(s, run, at, T0);
    assert.equal(ev.won, true);
    assert.equal(run.xp[m.id].xp, gained, `${id} #${at} heroic ${heroic} lv ${lv}`);
  }
});

test('estimate: the product of the chances; a second roll gives the worst fight two tries; focus adds 3 levels', () => {
  const s = company();
  const list = s.exp.roster.map((m) => gearUp(s, m, 6, 6).id);
  const plain = X.estimate(s, 'chapel', list, 0);
  close(plain.all, plain.per.reduce((a, c) => a * c, 1));
  const d = Math.log(1 / plain.per[0] - 1) / -1.2; // back from the curve to the level difference
  close(X.estimate(s, 'chapel', list, 1).per[0], X.chance(d + 3));
  s.exp.roster[1].lv = 14; // the priest learns Resurrection
  const rolled = X.estimate(s, 'chapel', list, 0);
  const worst = Math.min(...rolled.per);
  close(rolled.all, (rolled.per.reduce((a, c) => a * c, 1) / worst) * (1 - (1 - worst) ** 2));
  assert.equal(X.estimate(s, 'moon', list), null);
});

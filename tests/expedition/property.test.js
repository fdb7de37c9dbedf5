'use strict';
// Random expedition operations interleaved with castle input over several
// weeks: nothing throws, ids stay unique, the state stays plain JSON and
// survives a save, `migrate` and `ensure` unchanged.
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, X, T0 } = require('../support/expedition.js');

// The test's own randomness, fixed so every run plays the same sequences.
const gen = { rng: 20261216 };
const rnd = () => F.rand(gen);
const int = (n) => Math.floor(rnd() * n);
const pickOf = (list) => list[int(list.length)];

const ODD = ['nope', '__proto__', 'toString', '', null, 5, undefined];

function anyMember(s) {
  const ids = ['hero', ...s.exp.roster.map((m) => m.id)];
  return rnd() < 0.1 ? pickOf(ODD) : pickOf(ids);
}

function anyItem(s) {
  const worn = s.exp.roster.flatMap((m) => Object.values(m.eq).filter(Boolean));
  const list = s.exp.bag.concat(worn);
  return rnd() < 0.1 || !list.length ? pickOf(ODD) : pickOf(list).id;
}

function anyParty(s) {
  const ids = ['hero', ...s.exp.roster.map((m) => m.id)];
  const n = pickOf([1, 2, 5, 5, 6, 20, 21]);
  const list = [];
  for (let i = 0; i < n; i++) list.push(rnd() < 0.05 ? pickOf(ODD) : pickOf(ids));
  return rnd() < 0.5 ? [...new Set(list)] : list;
}

const OPS = [
  (s, now) => X.tavern(s, now),
  (s, now) => X.hire(s, s.exp.tavern && s.exp.tavern.offers.length ? pickOf(s.exp.tavern.offers).id : 'm1', now),
  (s, now) => X.rerollTavern(s, now),
  (s) => X.dismiss(s, anyMember(s)),
  (s) => X.equip(s, anyMember(s), anyItem(s)),
  (s) => X.unequip(s, anyMember(s), pickOf([...X.SLOTS, 'cloak'])),
  (s) => X.equipBestAll(s),
  (s) => X.sell(s, anyItem(s)),
  (s) => X.sellJunk(s),
  (s) => X.setHeroRole(s, pickOf(['tank', 'heal', 'dps', 'bard'])),
  (s, now) => X.start(s, pickOf(X.PLACES).id, anyParty(s), now, rnd() < 0.2),
  (s, now) => X.start(s, pickOf(['barrow', 'cove', 'chapel']), anyParty(s), now),
  (s, now) => X.tick(s, now, pickOf([0, 1, 50, 400, NaN, -5])),
  (s, now) => X.tick(s, now + int(4 * 3600000)),
  (s, now) => X.abort(s, now),
  (s, now) => X.estimate(s, pickOf(X.PLACES).id, anyParty(s), rnd(), rnd() < 0.3),
  (s) => {
    // Shortcuts to the later game, so raids, heroic runs and the bag limit come up.
    if (rnd() < 0.3) s.exp.cleared = { pass: 1, 'r-cathedral': 1, 'r-ogre': 1 };
    if (rnd() < 0.2) s.exp.free = 1;
    for (const m of s.exp.roster) if (rnd() < 0.3) X.gainXp(s, m, int(20000), null);
    if (rnd() < 0.3) s.buildings.barracks.lvl = int(20);
    for (let i = 0; i < int(15); i++) s.exp.bag.push(X.item(s, pickOf(['helm', 'armor', 'boots', 'amulet']), int(5), 1 + int(45), pickOf(['tank', 'heal', 'dps']), pickOf(X.PLACES), null));
  },
];

function allIds(s) {
  const ex = s.exp;
  const people = ex.roster.concat(ex.tavern ? ex.tavern.offers : []);
  return people.map((m) => m.id).concat(people.flatMap((m) => Object.values(m.eq).filter(Boolean).map((it) => it.id)), ex.bag.map((it) => it.id));
}

function check(s, now, where) {
  const text = JSON.stringify(s);
  const copy = JSON.parse(text);
  assert.equal(JSON.stringify(F.migrate(copy, now)), text, `${where}: migrate keeps the state`);
  assert.equal(JSON.stringify(X.ensure(copy)), JSON.stringify(s.exp), `${where}: ensure keeps the record`);
  const ids = allIds(s);
  assert.equal(new Set(ids).size, ids.length, `${where}: ids unique`);
  assert.ok(ids.every((id) => Number(id.slice(1)) < s.exp.nid), `${where}: the counter is above every id`);
  assert.ok(Number.isFinite(s.gold) && s.gold >= 0, `${where}: gold ${s.gold}`);
  assert.ok(s.exp.roster.every((m) => m.lv >= 1 && m.lv <= 40 && Number.isInteger(m.xp)));
  assert.ok(s.exp.clog.length <= 80);
}

test('random expedition operations between castle inputs over weeks', () => {
  const finished = { won: 0, lost: 0 };
  for (let game = 0; game < 6; game++) {
    const s = F.create(1 + int(1e9), T0);
    X.ensure(s);
    s.gold = pickOf([0, 5000, 1e6]);
    let now = T0;
    const inp = { keys: 0, clicks: 0, meters: 0 };
    for (let step = 0; step < 1500; step++) {
      now += pickOf([250, 1000, 60000, 600000, 3600000, 20 * 3600000]);
      inp.keys = int(12);
      inp.clicks = int(3);
      inp.meters = rnd();
      const before = s.totals.eff;
      F.input(s, inp, now);
      const events = [];
      if (s.exp.run) events.push(...X.tick(s, now, s.totals.eff - before));
      const op = int(OPS.length);
      const out = OPS[op](s, now);
      if (Array.isArray(out)) events.push(...out);
      else if (out && out.k === 'done') events.push(out);
      for (const e of events) if (e.k === 'done') finished[e.won ? 'won' : 'lost'] += 1;
      if (step % 100 === 99) check(s, now, `game ${game} step ${step} op ${op}`);
    }
    check(s, now, `game ${game} end`);
    assert.ok(now - T0 > 14 * 86400000, 'the game ran over weeks');
  }
  assert.ok(finished.won > 5 && finished.lost > 5, `runs won ${finished.won}, lost ${finished.lost}`);
});

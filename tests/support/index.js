// Shared fixtures of the page's node tests: fixed local times, fresh states,
// generator stepping (the one draw counter) and deep copies.
'use strict';
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');

// Fixed local times: 10 June 2026, 10:00 and 12:00 (no Midwinter, no clock change near).
const T0 = new Date(2026, 5, 10, 10, 0).getTime();
const JUNE = new Date(2026, 5, 10, 12, 0).getTime();

const fresh = (now = T0, seed = 1) => F.create(seed, now);
const json = (s) => JSON.stringify(s);
const clone = (s) => JSON.parse(JSON.stringify(s));

// How many numbers the generator moved from rng `from` to rng `to`.
function drawsBetween(from, to, limit = 100000) {
  const g = { rng: from };
  for (let n = 0; n <= limit; n++) {
    if (g.rng === to) return n;
    F.rand(g);
  }
  return -1;
}

// The next `n` numbers the state's generator will give, without moving it.
function upcoming(s, n) {
  const g = { rng: s.rng };
  return Array.from({ length: n }, () => F.rand(g));
}

// Seeks a generator state whose next numbers satisfy `ok`, walking the
// sequence from a fixed start so the pick is the same on every run.
function findRng(ok, n, start = 12345) {
  const g = { rng: start };
  for (let i = 0; i < 200000; i++) {
    const at = g.rng;
    if (ok(upcoming({ rng: at }, n))) return at;
    F.rand(g);
  }
  throw new Error('no generator state found');
}

// The first generator state (searching from `start`) whose next number passes `test`.
function rngWhere(test, start = 1) {
  for (let r = start; r < start + 5000000; r++) {
    if (test(F.rand({ rng: r }))) return r;
  }
  throw new Error('no generator state found');
}

// The first generator state whose next `n` numbers all pass `test`.
function rngRun(n, test, start = 1) {
  for (let r = start; r < start + 5000000; r++) {
    const probe = { rng: r };
    let ok = true;
    for (let i = 0; i < n && ok; i++) ok = test(F.rand(probe));
    if (ok) return r;
  }
  throw new Error('no generator state found');
}

const item = (slot, r, lv, q = 1, extra = {}) => Object.assign({ slot, r, lv, q }, extra);

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

// A state in which every building, the map, the task and the achievements
// stay out of the way of arithmetic checks.
function quiet(now = T0) {
  const s = fresh(now);
  s.rested = 0;
  s.today.task.done = true;
  return s;
}

function setLevels(s, levels) {
  for (const [id, lvl] of Object.entries(levels)) s.buildings[id].lvl = lvl;
  return s;
}

// The castle part of a brand-new game, as `create` makes it and a new keep resets it.
function assertFreshCastle(s) {
  assert.equal(s.gold, 0);
  assert.equal(s.tier, 0);
  assert.equal(s.build, null);
  assert.equal(s.site, null);
  assert.deepEqual(Object.keys(s.buildings), ['market', 'barracks', 'wall', 'forge', 'tower', 'stable', 'siege', 'chapel']);
  for (const b of Object.values(s.buildings)) assert.deepEqual(b, { lvl: 0, cond: 0, repair: 0 });
  assert.deepEqual(s.troops, { militia: 3 });
  assert.deepEqual(s.wounded, []);
  assert.deepEqual(s.wave, { n: 1, inTier: 0, progress: 0, weakened: false, maxWon: 0, bossesWon: 0 });
  assert.equal(s.rested, 3000);
  assert.equal(s.keyRate, 0);
  assert.deepEqual(s.minute, { key: 0, raw: 0 });
}

// A late game for the page's panels: a citadel stage, worn gear of every
// rarity with a forged legendary, a bag, legendary parts, most decorations
// (with duplicates), relics and achievements.
function lateGame(now = T0) {
  const s = F.create(5, now - 40 * 86400000);
  s.tier = 6;
  s.gold = 5e6;
  for (const id of Object.keys(s.buildings)) s.buildings[id].lvl = 8;
  s.totals.chests = 120;
  const lv = F.gearBase(s);
  const gear = (slot, r, extra = {}) => item(slot, r, lv, 1, extra);
  s.hero.eq = {
    weapon: gear('weapon', 4, { leg: 'emberfall', q: 1.1 }), helm: gear('helm', 3, { set: 'wolf' }), armor: gear('armor', 3, { set: 'wolf' }),
    shield: gear('shield', 2), boots: gear('boots', 3, { set: 'wolf' }), amulet: null,
  };
  s.hero.bag = [
    gear('amulet', 3, { set: 'dragon' }), gear('helm', 1), gear('armor', 2, { lv: lv * 0.5 }), gear('shield', 0),
    gear('weapon', 3, { set: 'fortune' }), gear('boots', 2), gear('amulet', 1),
  ];
  s.hero.legends = ['emberfall'];
  s.hero.parts = { 'first-crown:0': 1, 'first-crown:1': 1, 'aegis:0': 1, 'aegis:1': 1 };
  for (const d of F.DECO) if (d.r >= 0 && d.r <= 2) s.curios[d.id] = d.r === 0 ? 4 : 1;
  s.curios['b-white'] = 9;
  s.relics = F.RELICS.slice(0, 15).map((r) => r.id);
  for (const a of F.ACHIEVEMENTS.slice(0, 14)) s.ach[a.id] = now - 3 * 86400000;
  return s;
}

// Runs fn with Math.random, Date.now and a Date made without a time all made
// to throw: rules and pictures must take time and chance from their callers.
function withoutClockOrChance(fn) {
  const RealDate = global.Date;
  const realRandom = Math.random;
  const boom = () => {
    throw new Error('the clock or Math.random was read');
  };
  class NoClock extends RealDate {
    constructor(...args) {
      if (!args.length) boom();
      super(...args);
    }
    static now() {
      return boom();
    }
  }
  global.Date = NoClock;
  Math.random = boom;
  try {
    return fn();
  } finally {
    global.Date = RealDate;
    Math.random = realRandom;
  }
}

module.exports = {
  F, T0, JUNE, fresh, lateGame, json, clone, drawsBetween, upcoming, findRng, rngWhere, rngRun, quiet, setLevels, assertFreshCastle, item, near, withoutClockOrChance,
};

// Shared fixtures of the expedition rules tests.
'use strict';
const { F, T0, json, clone, drawsBetween, upcoming, findRng } = require('./index.js');
const X = require('../../web/assets/js/expedition.js');

const MIN = 60000;

// A castle with the expedition record made: the four volunteers at level 1.
function company(seed = 1, now = T0) {
  const s = F.create(seed, now);
  X.ensure(s);
  return s;
}

const ids = (s) => s.exp.roster.map((m) => m.id);
const byClass = (s, cls) => s.exp.roster.find((m) => m.cls === cls);

// Sets a member's level and puts it in a full kit of one item level made for
// its role (keeping the kinds of its starting kit).
function gearUp(s, m, lv, il = lv, r = 0) {
  m.lv = lv;
  m.xp = 0;
  for (const slot of X.SLOTS) if (m.eq[slot]) Object.assign(m.eq[slot], { il, r });
  return m;
}

// Adds a recruit of `cls` at level `lv` to the roster, drawing as `recruit` does.
function add(s, cls, lv = 1, r = 0) {
  const m = X.recruit(s, cls, lv, r);
  s.exp.roster.push(m);
  return m;
}

// Number of generator draws an operation makes.
function draws(s, op) {
  const from = s.rng;
  const result = op();
  return { result, n: drawsBetween(from, s.rng) };
}

// Every encounter of the running run comes due at `now`.
const endOf = (s) => s.exp.run.t0 + s.exp.run.dur;

module.exports = { F, X, T0, MIN, json, clone, upcoming, findRng, drawsBetween, company, ids, byClass, gearUp, add, draws, endOf };

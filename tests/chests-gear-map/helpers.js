// Shared fixtures for the castle rules tests: fixed local times, fresh states,
// rng stepping and deep snapshots.
'use strict';
const F = require('../../web/assets/js/fortress.js');

// A summer day outside the Midwinter season, built in local time.
const JUNE = new Date(2026, 5, 10, 12, 0).getTime();

function fresh(seed = 1, now = JUNE) {
  return F.create(seed, now);
}

const snap = (x) => JSON.stringify(x);
// Shared with the rules tests: deep copies and counting generator draws.
const { clone, drawsBetween } = require('../rules/support.js');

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

// The next `n` numbers of a state's generator, without touching the state.
function peek(s, n) {
  const probe = { rng: s.rng };
  return Array.from({ length: n }, () => F.rand(probe));
}

const item = (slot, r, lv, q = 1, extra = {}) => Object.assign({ slot, r, lv, q }, extra);

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

module.exports = { F, JUNE, fresh, snap, clone, drawsBetween, rngWhere, rngRun, peek, item, near };

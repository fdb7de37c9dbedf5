'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, JUNE } = require('../support');

test('score is fame, tier and highest wave won', () => {
  const rows = [
    [0, 0, 0, 0],
    [2, 5, 347, 2500347],
    [0, 7, 12, 700012],
    [1, 0, 0, 1000000],
    [3, 1, 99999, 3199999],
  ];
  for (const [fame, tier, maxWon, score] of rows) {
    const s = fresh(JUNE);
    s.fame = fame;
    s.tier = tier;
    s.wave.maxWon = maxWon;
    assert.equal(F.score(s), score);
  }
});

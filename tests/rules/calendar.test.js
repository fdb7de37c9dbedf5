'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F } = require('../support');

const at = (y, m, d, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();

test('dayKey is the local calendar day, across midnight and the new year', () => {
  const cases = [
    [at(2026, 12, 14, 12), 20261214],
    [at(2026, 12, 31, 23, 59), 20261231],
    [at(2026, 12, 31, 23, 59) + 60000, 20270101],
    [at(2027, 1, 1, 0, 0), 20270101],
    [at(2026, 3, 29, 2, 30), 20260329], // the spring clock change night in Berlin
    [at(2026, 10, 25, 23, 59), 20261025],
    [at(2024, 2, 29, 0, 0), 20240229],
  ];
  for (const [now, key] of cases) assert.equal(F.dayKey(now), key, new Date(now).toString());
});

test('isoWeek uses the ISO week-year of the local date', () => {
  const cases = [
    [at(2025, 12, 29), '2026-W01'],
    [at(2026, 1, 4, 23, 59), '2026-W01'],
    [at(2027, 1, 1), '2026-W53'],
    [at(2027, 1, 3, 23, 59), '2026-W53'],
    [at(2027, 1, 4, 0, 0), '2027-W01'],
    [at(2021, 1, 3), '2020-W53'],
    [at(2021, 1, 4), '2021-W01'],
    [at(2026, 12, 14), '2026-W51'],
    [at(2026, 3, 29, 23, 30), '2026-W13'], // the Sunday of the spring clock change
    [at(2026, 3, 30, 0, 30), '2026-W14'],
    [at(2026, 10, 25, 23, 30), '2026-W43'], // the Sunday of the autumn clock change
    [at(2026, 10, 26, 0, 30), '2026-W44'],
    [at(2024, 12, 30), '2025-W01'],
    [at(2026, 6, 10, 10), '2026-W24'],
  ];
  for (const [now, id] of cases) assert.equal(F.isoWeek(now), id, new Date(now).toString());
});

test('season covers 1 December to 6 January, with the king from 21 December', () => {
  const cases = [
    [at(2026, 11, 30, 23, 59), null],
    [at(2026, 12, 1, 0, 0), { year: 2026, king: false }],
    [at(2026, 12, 20, 23, 59), { year: 2026, king: false }],
    [at(2026, 12, 21, 0, 0), { year: 2026, king: true }],
    [at(2026, 12, 31, 12, 0), { year: 2026, king: true }],
    [at(2027, 1, 1, 0, 0), { year: 2026, king: true }],
    [at(2027, 1, 6, 23, 59), { year: 2026, king: true }],
    [at(2027, 1, 7, 0, 0), null],
    [at(2026, 6, 10, 10, 0), null],
  ];
  for (const [now, want] of cases) {
    const got = F.season(now);
    if (want === null) {
      assert.equal(got, null, new Date(now).toString());
      continue;
    }
    assert.equal(got.year, want.year, new Date(now).toString());
    assert.equal(got.king, want.king, new Date(now).toString());
    assert.equal(got.end, at(want.year + 1, 1, 7), 'the season ends at local midnight starting 7 January');
  }
  // The end is the first moment after the season.
  const end = F.season(at(2026, 12, 1)).end;
  assert.equal(end, at(2027, 1, 7, 0, 0));
  assert.notEqual(F.season(end - 1), null);
  assert.equal(F.season(end), null);
});

test('skyPhase follows the sun at 51 degrees north', () => {
  // Longitude 15 puts solar noon at 12:00 Central European Time, UTC+1 in December.
  const cet = (h, min = 0) => Date.UTC(2026, 11, 14, h - 1, min);
  const cases = [
    [cet(8), 'dusk'], // elevation about -1.0
    [cet(9), 'day'], // about 5.8
    [cet(12), 'day'],
    [cet(16), 'dusk'],
    [cet(17), 'night'], // about -9.1
    [cet(0), 'night'],
  ];
  for (const [now, phase] of cases) assert.equal(F.skyPhase(now, 51, 15), phase, new Date(now).toISOString());
  // Defaults: latitude 51, longitude 10.
  assert.equal(F.skyPhase(Date.UTC(2026, 5, 21, 11, 20)), 'day');
  assert.equal(F.skyPhase(Date.UTC(2026, 5, 21, 23, 20)), 'night');
  assert.equal(F.skyPhase(Date.UTC(2026, 11, 14, 7, 0)), F.skyPhase(Date.UTC(2026, 11, 14, 7, 0), 51, 10));
  // Seconds are ignored.
  assert.equal(F.skyPhase(cet(9) - 1000, 51, 15), F.skyPhase(cet(9) - 60000, 51, 15));
});

test('newDay and newWeek are the empty records of the current day and week', () => {
  const now = at(2026, 12, 14, 9, 30);
  assert.deepEqual(F.newDay(now), {
    key: 20261214, raw: 0, keys: 0, clicks: 0, meters: 0, trips: 0, eff: 0,
    waves: 0, won: 0, chests: 0, earned: 0, repaired: 0, relics: [],
  });
  assert.deepEqual(F.newWeek(now), { id: '2026-W51', actions: 0, bosses: 0, tasks: 0 });
});

test('piecewise lays an amount along a step table', () => {
  const soft = [[600, 1], [Infinity, 0.5]];
  const fatigue = F.CFG.dayFatigue;
  const cases = [
    [soft, 500, 300, 200],
    [soft, 0, 600, 600],
    [soft, 600, 100, 50],
    [soft, 0, 0, 0],
    [fatigue, 19000, 2000, 1400],
    [fatigue, 19950, 50, 50],
    [fatigue, 59000, 2000, 1000 * 0.4 + 1000 * 0.15],
    [fatigue, 200000, 100, 3],
    [[[10, 1], [20, 0.5]], 5, 100, 10], // beyond the last limit counts for nothing
  ];
  for (const [steps, done, amount, want] of cases) {
    assert.ok(Math.abs(F.piecewise(steps, done, amount) - want) < 1e-9, `${done} + ${amount}`);
  }
});

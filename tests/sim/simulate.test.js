'use strict';
// The balance simulator: byte-identical output for the same seed and profile,
// a complete --help, the table's shape, and clear refusals of bad options.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { spawnSync } = require('child_process');
const { OPTION_NAMES, HEADER, parseArgs } = require('../../tools/simulate.js');

const SCRIPT = path.join(__dirname, '..', '..', 'tools', 'simulate.js');
const SHORT = ['--profile', 'light', '--days', '4', '--start', '2026-11-29'];

function run(args) {
  const r = spawnSync(process.execPath, [SCRIPT, ...args], { encoding: 'utf8' });
  return { code: r.status, out: r.stdout, err: r.stderr };
}

test('the same seed and profile give the same output byte for byte', () => {
  const a = run([...SHORT, '--seed', '5', '--check']);
  const b = run([...SHORT, '--seed', '5', '--check']);
  assert.equal(a.code, 0, a.err);
  assert.equal(b.code, 0, b.err);
  assert.ok(a.out.length > 500);
  assert.equal(a.out, b.out);
  const other = run([...SHORT, '--seed', '6']);
  assert.notEqual(other.out, a.out, 'another seed plays another game');
});

test('--help explains every option and exits 0', () => {
  const r = run(['--help']);
  assert.equal(r.code, 0);
  for (const name of OPTION_NAMES) assert.ok(r.out.includes(name), `help mentions ${name}`);
  for (const preset of ['office', 'heavy', 'light']) assert.ok(r.out.includes(preset), preset);
});

test('a short run prints the header, one line per day with every column, and the summary', () => {
  const r = run([...SHORT, '--seed', '3']);
  assert.equal(r.code, 0, r.err);
  const lines = r.out.split('\n');
  assert.equal(lines[0], HEADER);
  const columns = HEADER.trim().split(/\s+/).length - 1; // "tier" and "buildings" hold two fields
  const days = lines.slice(1, 5);
  assert.deepEqual(days.map((l) => l.trim().split(/\s+/)[1]), ['2026-11-29', '2026-11-30', '2026-12-01', '2026-12-02']);
  for (const line of days) {
    assert.ok(line.trim().split(/\s+/).length >= columns, line);
    assert.match(line, /^\s+\d+ \d{4}-\d{2}-\d{2} /);
  }
  const rest = lines.slice(5).join('\n');
  for (const part of ['Summary: seed 3', 'days to each tier', 'waves:', 'chests:', 'Champion:', 'relics:', 'map:',
    'decorations:', 'Midwinter from day 3', 'expeditions: runs won/lost', 'company: ', 'land freed: ', 'achievements:',
    'score:']) {
    assert.ok(rest.includes(part), `summary has ${part}`);
  }
  assert.match(r.err, /simulated 4 days in/, 'the run time goes to stderr, not into the table');
});

test('--summary prints only the summary', () => {
  const r = run([...SHORT, '--summary']);
  assert.equal(r.code, 0, r.err);
  assert.ok(!r.out.includes(HEADER));
  assert.match(r.out, /^\nSummary: /);
});

test('bad options are refused with a message and exit status 2', () => {
  const cases = [
    ['--days', '0'], ['--days', 'x'], ['--keys', '-5'], ['--start', '2026-02-30'], ['--profile', 'nobody'],
    ['--hours', '25'], ['--seed'], ['--frobnicate'],
  ];
  for (const args of cases) {
    const r = run(args);
    assert.equal(r.code, 2, args.join(' '));
    assert.match(r.err, /^simulate: /, args.join(' '));
    assert.equal(r.out, '');
  }
});

test('options override the preset they start from', () => {
  const o = parseArgs(['--profile', 'office', '--hours', '2', '--weekends', '--until-keep']);
  assert.equal(o.hours, 2);
  assert.equal(o.keys, 150);
  assert.equal(o.weekends, true);
  assert.equal(o.days, 3650);
});

test('the rules are fed every 250 ms while active and for one quiet minute after, never on days off', () => {
  const Fortress = require('../../web/assets/js/fortress.js');
  const { simulate } = require('../../tools/simulate.js');
  const calls = [];
  const input = Fortress.input;
  Fortress.input = (s, inp, now) => {
    calls.push({ now, busy: inp.keys + inp.clicks + inp.meters > 0, keys: inp.keys });
    return input(s, inp, now);
  };
  try {
    // Friday 2026-01-09, then a weekend off.
    simulate(parseArgs(['--profile', 'office', '--hours', '2', '--days', '3', '--start', '2026-01-09', '--quiet']), () => {});
  } finally {
    Fortress.input = input;
  }
  assert.ok(calls.length > 2 * 3600 * 4);
  assert.ok(calls.every((c) => Fortress.dayKey(c.now) === 20260109), 'no call on Saturday or Sunday');
  let quiet = 0;
  for (let i = 1; i < calls.length; i++) {
    const gap = calls[i].now - calls[i - 1].now;
    quiet = calls[i - 1].busy ? 0 : quiet + 1;
    if (gap === 250) continue;
    assert.ok(gap >= 9 * 60000, `a gap of ${gap} ms is a break`);
    assert.equal(quiet, 240, 'the driver runs on for exactly one quiet minute before a break');
  }
  const keys = new Set(calls.filter((c) => c.busy).map((c) => c.keys));
  assert.ok(keys.size >= 3, 'key counts vary from tick to tick');
});

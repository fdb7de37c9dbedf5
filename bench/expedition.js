#!/usr/bin/env node
// Benchmark of the expedition rules: `tick` calls per second on a running
// raid of 20 (between encounters, and over a whole run with its encounters
// decided), and the simulator's default year with expeditions. Prints
// figures; it asserts nothing. `--quick` skips the year.
'use strict';

const path = require('path');
const Fortress = require(path.join(__dirname, '..', 'web', 'assets', 'js', 'fortress.js'));
const X = require(path.join(__dirname, '..', 'web', 'assets', 'js', 'expedition.js'));
const { simulate, parseArgs } = require(path.join(__dirname, '..', 'tools', 'simulate.js'));

const T0 = new Date(2026, 5, 10, 10, 0).getTime();
const CALLS = 1000000;
const ROUNDS = 3;

function seconds(fn) {
  const wall = process.hrtime.bigint();
  const cpu = process.cpuUsage();
  fn();
  const used = process.cpuUsage(cpu);
  return { wall: Number(process.hrtime.bigint() - wall) / 1e9, cpu: (used.user + used.system) / 1e6 };
}

// A company of 20 at level 30 in rare gear of item level 30, two tanks and
// four healers, setting out for the Drowned Cathedral with the Champion.
function raidState() {
  const s = Fortress.create(7, T0);
  X.ensure(s);
  s.exp.roster = [];
  const classes = ['warden', 'warden', 'priest', 'priest', 'priest', 'priest'];
  while (classes.length < 19) classes.push(['ranger', 'mage', 'blade'][classes.length % 3]);
  for (const cls of classes) {
    const m = X.recruit(s, cls, 30, 2);
    for (const it of Object.values(m.eq)) if (it) it.il = 30;
    s.exp.roster.push(m);
  }
  s.exp.cleared = { pass: 1 };
  if (!X.start(s, 'r-cathedral', ['hero', ...s.exp.roster.map((m) => m.id)], T0)) throw new Error('raid refused');
  return s;
}

function best(fn) {
  let top = null;
  for (let r = 0; r < ROUNDS; r++) {
    const t = fn();
    if (!top || t.cpu < top.cpu) top = t;
  }
  return top;
}

// Ticks every 250 ms inside the first segment: no encounter comes due.
function between(start) {
  return best(() => {
    const s = JSON.parse(JSON.stringify(start));
    const seg = X.segDur(s.exp.run);
    let now = T0;
    return seconds(() => {
      for (let i = 0; i < CALLS; i++) {
        now += 250;
        if (now >= T0 + seg) now = T0;
        X.tick(s, now, 1);
      }
    });
  });
}

// Whole runs ticked once a second from start to end, encounters included.
function wholeRuns(start, runs) {
  let calls = 0;
  const t = best(() => {
    const copies = Array.from({ length: runs }, () => JSON.parse(JSON.stringify(start)));
    calls = 0;
    return seconds(() => {
      for (const s of copies) {
        for (let now = T0 + 1000; s.exp.run; now += 1000, calls++) X.tick(s, now, 1);
      }
    });
  });
  return { t, calls };
}

function main() {
  const quick = process.argv.includes('--quick');
  const start = raidState();
  const a = between(start);
  console.log('tick on a running raid of 20 (Drowned Cathedral), between encounters:');
  console.log(`  ${Math.round(CALLS / a.cpu)} calls per CPU second, ${Math.round(CALLS / a.wall)} per wall second ` +
    `(${((1e6 * a.cpu) / CALLS).toFixed(3)} us per call)`);
  const w = wholeRuns(start, 20);
  console.log('tick once a second through whole raids (140 min, 7 encounters decided):');
  console.log(`  ${Math.round(w.calls / w.t.cpu)} calls per CPU second, ${Math.round(w.calls / w.t.wall)} per wall second ` +
    `(${((1e3 * w.t.cpu) / 20).toFixed(2)} ms CPU per whole raid)`);
  if (quick) return;
  const year = seconds(() => simulate(parseArgs(['--quiet']), () => {}));
  console.log('simulator, its default year (office profile) with expeditions:');
  console.log(`  ${year.wall.toFixed(1)} s wall, ${year.cpu.toFixed(1)} s CPU (goal: under 20 s, the same tables)`);
}

main();

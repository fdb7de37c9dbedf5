#!/usr/bin/env node
// Benchmark of the castle rules: `input` calls per second on a mid-game and a
// late-game state, and the simulator's time for one year of 8 h/day play.
// Prints figures; it asserts nothing. `--quick` skips the year.
'use strict';

const path = require('path');
const Fortress = require(path.join(__dirname, '..', 'web', 'assets', 'js', 'fortress.js'));
const { simulate, parseArgs } = require(path.join(__dirname, '..', 'tools', 'simulate.js'));

const CALLS = 200000;
const ROUNDS = 3;

function seconds(fn) {
  const wall = process.hrtime.bigint();
  const cpu = process.cpuUsage();
  fn();
  const used = process.cpuUsage(cpu);
  return { wall: Number(process.hrtime.bigint() - wall) / 1e9, cpu: (used.user + used.system) / 1e6 };
}

function played(args) {
  return simulate(parseArgs(args.concat(['--quiet'])), () => {}).s;
}

// A mid-game castle: two simulated months of office play.
function midGame() {
  return played(['--profile', 'office', '--days', '60', '--seed', '7']);
}

// A late-game castle built on purpose from the mid-game one: third Citadel
// stage, every levelled building at its cap, the one-off buildings, full
// slots of the best troops, epic gear, the map explored and most relics.
function lateGame(mid) {
  const s = JSON.parse(JSON.stringify(mid));
  s.tier = 6;
  s.build = null;
  s.site = null;
  s.wave.inTier = 40;
  s.gold = 1e12;
  for (const id of Object.keys(Fortress.CFG.buildings)) {
    while (Fortress.canBuild(s, id) && s.buildings[id].lvl < Fortress.cap(s)) Fortress.build(s, id);
  }
  Fortress.autoTrain(s);
  const lv = Fortress.gearBase(s);
  Fortress.GEAR.forEach((g, i) => {
    s.hero.eq[g.slot] = { slot: g.slot, r: 3, lv, q: 1, set: Fortress.SETS[i % 3].id };
  });
  s.map.explored = 64;
  s.map.progress = 0;
  s.relics = Fortress.RELICS.slice(0, 20).map((r) => r.id);
  s.gold = 2e6;
  return s;
}

// Office-like counts for each 250 ms tick, made up front so that only
// `input` is timed.
function ticks(n) {
  let a = 12345;
  const next = () => {
    a = (Math.imul(a, 1103515245) + 12345) >>> 0;
    return a / 4294967296;
  };
  const out = [];
  for (let i = 0; i < n; i++) {
    out.push({ keys: Math.floor(0.625 + next()), clicks: Math.floor(0.083 + next()), meters: 0.011 * next() });
  }
  return out;
}

function callsPerSecond(state, feed) {
  let best = null;
  for (let r = 0; r < ROUNDS; r++) {
    const s = JSON.parse(JSON.stringify(state));
    let now = s.lastInput;
    const t = seconds(() => {
      for (const inp of feed) {
        now += 250;
        Fortress.input(s, inp, now);
      }
    });
    if (!best || t.cpu < best.cpu) best = t;
  }
  return { wall: feed.length / best.wall, cpu: feed.length / best.cpu };
}

function describe(s) {
  return `tier ${s.tier}, wave ${s.wave.n}, ${Fortress.troopCount(s)} troops, power ${Math.round(Fortress.power(s))}, ` +
    `${s.relics.length} relics, ${s.map.explored} tiles`;
}

function report(name, s, feed) {
  const r = callsPerSecond(s, feed);
  console.log(`${name} (${describe(s)}):`);
  console.log(`  input calls per second: ${Math.round(r.cpu)} per CPU second, ${Math.round(r.wall)} per wall second ` +
    `(${(1e6 / r.cpu).toFixed(2)} us per call; goal 100000 per second)`);
}

function main() {
  const quick = process.argv.includes('--quick');
  const feed = ticks(CALLS);
  const mid = midGame();
  report('mid-game state', mid, feed);
  report('late-game state', lateGame(mid), feed);
  if (quick) return;
  const year = seconds(() => played(['--profile', 'heavy', '--weekends-off', '--days', '365', '--seed', '1']));
  console.log('simulator, one year of 8 h/day on weekdays (heavy profile, weekends off):');
  console.log(`  ${year.wall.toFixed(1)} s wall, ${year.cpu.toFixed(1)} s CPU (goal: under 20 s, the same tables)`);
}

main();

#!/usr/bin/env node
// Benchmark of the scene during battles: `render` per frame on the busiest
// late-game view while a battle plays at night in Midwinter, and how often
// the unmoving layer is rebuilt per battle when the castle rules bring waves
// and the page plays them as the stage does (3 s each, the damage from 85 %).
// Prints figures; asserts nothing.
'use strict';

const F = require('../web/assets/js/fortress.js');
const Art = require('../web/assets/js/fortress-art.js');
const Scene = require('../web/views/scene.js');

const all = (lvl) => Object.fromEntries(
  ['market', 'barracks', 'wall', 'forge', 'tower', 'stable', 'siege', 'chapel']
    .map((id) => [id, { lvl: ['tower', 'stable', 'siege', 'chapel'].includes(id) ? 1 : lvl, cond: 0 }]),
);

const BUSIEST = {
  tier: 7, phase: 'night', winter: true, flow: true, sets: ['midwinter'], stock: 4, buildings: all(24),
  relics: ['gold', 'power', 'loot', 'build', 'train', 'luck', 'chest', 'scout', 'rush', 'all'],
  troops: 2000, units: { militia: 800, spear: 400, archer: 400, knight: 200, catapult: 100, paladin: 100 },
  deco: { banner: 'c-crown', roof: 'r-gold', yard: 'y-fountain', pet: 'p-dragon', gate: 'g-torch', clearing: 'k-camp' },
  hero: { armor: 4, helm: 4, weapon: 4, shield: 4, legend: true },
  chests: [3, 3, { r: 2, gift: true }, 1, 0, 2], blood: 1, fallen: 5000,
};

const FRAMES_PER_BATTLE = 30;
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const f2 = (x) => x.toFixed(2);
const quantile = (xs, q) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length * q)];

function renderFigures() {
  Art.clearCache();
  Art.render(BUSIEST);
  const wall = [];
  const cpu = [];
  const n = 3000;
  for (let f = 0; f < n; f++) {
    const t = (f % FRAMES_PER_BATTLE) / FRAMES_PER_BATTLE;
    const anim = { type: 'wave', t, won: f % 60 < 30, boss: true, frost: true, fallen: 8 };
    const c0 = process.cpuUsage();
    const t0 = process.hrtime.bigint();
    Art.render({ ...BUSIEST, frame: f, anim });
    wall.push(ms(t0));
    const c = process.cpuUsage(c0);
    cpu.push((c.user + c.system) / 1000);
  }
  // On a shared machine the wall clock also counts time the process waited
  // for a core; the CPU time of the thread is the render's own cost.
  const line = (xs) => `median ${f2(quantile(xs, 0.5))} ms, p95 ${f2(quantile(xs, 0.95))} ms`;
  console.log(`render, busiest battle at night in Midwinter: CPU ${line(cpu)}; wall clock ${line(wall)}`);
}

// A late castle whose waves come often: strong troops, every building up.
function lateGame(now) {
  const s = F.create(11, now);
  s.tier = 6;
  for (const id of ['market', 'barracks', 'wall', 'forge']) s.buildings[id].lvl = 20;
  for (const id of ['tower', 'stable', 'siege', 'chapel']) s.buildings[id].lvl = 1;
  s.troops = { militia: 300, spear: 200, archer: 200, knight: 100, catapult: 40, paladin: 60 };
  return s;
}

const snapshot = (s) => Object.fromEntries(Object.entries(s.buildings).map(([id, b]) => [id, { lvl: b.lvl, cond: b.cond }]));

// Types steadily and plays every wave as the stage does; counts the rebuilds
// from each battle's start until the next battle starts.
function rebuildsPerBattle(battles, keysPerSecond) {
  const start = new Date(2026, 5, 10, 12, 0).getTime();
  const s = lateGame(start);
  const queue = [];
  const counts = [];
  let playing = null;
  let frame = 0;
  Art.clearCache();
  for (let t = 100; counts.length < battles && t < 2 * 3600e3; t += 100) {
    const now = start + t;
    if (t % 250 === 0) {
      const before = snapshot(s);
      for (const e of F.input(s, { keys: keysPerSecond / 4, clicks: 0 }, now)) {
        if (e.type === 'wave') queue.push({ won: e.won, boss: e.boss, frost: e.frost, before, fallen: 1 });
      }
    }
    if (playing && now - playing.start >= 3000) {
      counts.push(Art.builds() - playing.builds);
      playing = null;
    }
    if (!playing && queue.length) playing = { ...queue.shift(), start: now, builds: Art.builds() };
    let anim = null;
    let buildings = null;
    if (playing) {
      const p = (now - playing.start) / 3000;
      anim = { type: 'wave', t: p, won: playing.won, boss: playing.boss, frost: playing.frost, fallen: playing.fallen };
      if (p < 0.85) buildings = playing.before;
    }
    Art.render(Scene.viewRecord(s, now, { lon: 0, frame: ++frame, anim, buildings }));
  }
  return counts;
}

function main() {
  renderFigures();
  const counts = rebuildsPerBattle(12, 20);
  const most = Math.max(...counts);
  const mean = counts.reduce((a, b) => a + b, 0) / Math.max(1, counts.length);
  console.log(`rebuilds of the unmoving layer per battle over ${counts.length} battles: ` +
    `at most ${most}, ${f2(mean)} on average (${counts.filter((c) => c > 0).length} battles with any)`);
}

main();

#!/usr/bin/env node
// Benchmark of the dungeon over the castle: one frame of the picture in node
// (a dungeon of five fighting, a raid of twenty walking, a lost raid) and in
// headless Chromium, every scene tick with its blit while the dungeon is
// shown, and the page's main-thread busy time over 60 s with a run on screen,
// shown as the dungeon and, for comparison, as the castle. Goals: frame
// median under 2 ms; under 3 % of a core. Prints figures; asserts nothing.
// `--seconds N` shortens the two windows; `--no-browser` skips Chromium.
'use strict';

require('../web/assets/js/fortress-art.js');
const D = require('../web/assets/js/art/dungeon.js');
const F = require('../web/assets/js/fortress.js');
const X = require('../web/assets/js/expedition.js');
const { run, after, PARTY5, RAID20 } = require('../tools/dungeon-sheet.js');

const arg = process.argv.indexOf('--seconds');
const SECONDS = arg > 0 ? Number(process.argv[arg + 1]) : 60;

const stats = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], p95: s[Math.floor(s.length * 0.95)] };
};
const line = (what, r) => console.log(`${what}: median ${r.median.toFixed(3)} ms, p95 ${r.p95.toFixed(3)} ms`);

function nodeFigures() {
  const views = [
    ['dungeon of 5, fighting', run('barrow', 5, PARTY5, 3, 0.8, 0.5)],
    ['raid of 20, walking', run('r-ogre', 7, RAID20, 5, 0.4, 1)],
    ['raid of 20, lost', after('r-sauros', 7, RAID20, 4, false)],
  ];
  for (const [name, view] of views) {
    const cam = {};
    const out = new Uint8ClampedArray(D.W * D.H * 4);
    const times = [];
    for (let f = 0; f < 1200; f++) {
      const t0 = process.hrtime.bigint();
      D.drawDungeon(view, f * 120, 1.6, cam, out);
      if (f >= 200) times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    line('frame in node, ' + name, stats(times));
  }
}

// A game with a dungeon run of five under way and the dungeon chosen.
function envelope() {
  const s = F.create(5, Date.now() - 3600000);
  X.ensure(s);
  X.start(s, 'barrow', X.members(s).slice(0, 5).map((m) => m.id), Date.now() - 1000);
  return JSON.stringify({ state: s, log: [], extra: { ui: { tab: 'castle', intro: true, x: { scene: 'dungeon' } } } });
}

async function browserFigures() {
  const { serve } = require('../tests/browser/serve.js');
  const { launch } = require('../tests/browser/browser.js');
  const { hostDouble } = require('../tests/browser/host-double.js');
  const { server, base } = await serve();
  console.log('load average at the start: ' + require('os').loadavg().map((x) => x.toFixed(1)).join(' '));
  const browser = await launch();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    await page.addInitScript(hostDouble({ load: envelope() }));
    // Every tick of the dungeon's own timer is timed: the timer holds the
    // page's tick itself, so the wrapper goes round setInterval.
    await page.addInitScript((tickMs) => {
      const every = window.setInterval;
      window.__ticks = [];
      window.setInterval = (f, ms, ...rest) => {
        if (ms !== tickMs || typeof f !== 'function') return every(f, ms, ...rest);
        return every(() => {
          const t0 = performance.now();
          f();
          window.__ticks.push(performance.now() - t0);
        }, ms, ...rest);
      };
    }, require('../web/exp-scene.js').TICK_MS);
    await page.goto(base + '/app.html');
    await page.waitForFunction(() => window.__host.calls.some((c) => c[1] === 'shown') && !document.getElementById('x-scene').hidden);
    await page.evaluate(() => (window.__ticks.length = 0));
    const frames = await page.evaluate(() => {
      const D = FortressArt.dungeon;
      const v = { place: 'barrow', running: true, step: 3, segP: 0.8, results: [true, true, true, null, null], reached: 3, focus: 0.5, lost: false, n: 5,
        party: ['warden', 'priest', 'ranger', 'mage', 'hero'].map((cls, k) => ({ cls, role: ['tank', 'heal', 'dps', 'dps', 'dps'][k] })) };
      const cam = {};
      const t = [];
      for (let f = 0; f < 600; f++) {
        const t0 = performance.now();
        D.drawDungeon(v, f * 120, 1.6, cam);
        if (f >= 100) t.push(performance.now() - t0);
      }
      t.sort((a, b) => a - b);
      return { median: t[250], p95: t[475] };
    });
    line('frame in Chromium, dungeon of 5, fighting', frames);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const busy = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value])).TaskDuration;
    const share = async () => {
      const b0 = await busy();
      const w0 = Date.now();
      await new Promise((r) => setTimeout(r, SECONDS * 1000));
      return (await busy() - b0) / ((Date.now() - w0) / 1000);
    };
    const dungeon = await share();
    const ticks = await page.evaluate(() => {
      const t = window.__ticks.slice().sort((a, b) => a - b);
      const size = [document.getElementById('x-scene').width, document.getElementById('x-scene').height];
      return { median: t[Math.floor(t.length / 2)], p95: t[Math.floor(0.95 * t.length)], n: t.length, size };
    });
    if (!ticks.n) throw new Error("no tick of the dungeon's timer was timed: the wrapper missed it");
    line(`scene tick with its blit over the window (${ticks.n} ticks, canvas ${ticks.size.join(' × ')})`, ticks);
    await page.click('#x-toggle');
    const castle = await share();
    console.log(`page main thread, run shown as the dungeon: ${(100 * dungeon).toFixed(2)} % of one core over ${SECONDS} s`);
    console.log(`page main thread, run under way, castle shown: ${(100 * castle).toFixed(2)} % of one core over ${SECONDS} s`);
    await page.close();
  } finally {
    await browser.close();
    server.close();
  }
}

nodeFigures();
if (!process.argv.includes('--no-browser')) {
  browserFigures().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

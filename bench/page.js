#!/usr/bin/env node
// Benchmark of the page in headless Chromium against a stand-in host: the
// main thread's busy time over 60 s idle and over 60 s of steady typing, as a
// share of one core, the cost of one flush on a mid-game state, and the cost
// of `panels` and `hud` on a late-game state.
// Prints figures; asserts nothing. `--seconds N` shortens the two windows;
// `--late-only` prints the late-game figures alone.
'use strict';

const path = require('path');
const { serve } = require('../tests/browser/serve.js');
const { launch } = require('../tests/browser/browser.js');
const { hostDouble } = require('../tests/browser/host-double.js');
const { simulate, parseArgs } = require('../tools/simulate.js');

const arg = process.argv.indexOf('--seconds');
const SECONDS = arg > 0 ? Number(process.argv[arg + 1]) : 60;

function midGame() {
  return simulate(parseArgs(['--profile', 'office', '--days', '60', '--seed', '7', '--quiet']), () => {}).s;
}

// A late castle by hand: Citadel towers, every building high, every unit,
// the whole map, a full log and a bag of gear.
function lateGame() {
  const F = require('../web/assets/js/fortress.js');
  const s = F.create(11, Date.now() - 200 * 86400000);
  s.tier = 5;
  s.gold = 4.2e6;
  for (const id of ['market', 'barracks', 'wall', 'forge']) s.buildings[id].lvl = 27;
  for (const id of ['tower', 'stable', 'siege', 'chapel']) s.buildings[id].lvl = 1;
  s.buildings.wall.cond = 1;
  s.buildings.wall.repair = s.buildings.wall.repairMax = 900;
  s.troops = { militia: 5, spear: 10, archer: 20, knight: 40, catapult: 30, paladin: 30 };
  s.wave.n = 940;
  s.map.explored = 64;
  s.relics = F.RELICS.slice(0, 12).map((r) => r.id);
  s.hero.bag = Array.from({ length: 20 }, (_, i) => ({ slot: F.SLOTS[i % 6].id, r: i % 5, lv: 400, q: 1 }));
  const log = Array.from({ length: 80 }, (_, i) => ({ t: '10:' + String(i % 60).padStart(2, '0'), ic: 'enemy', text: 'Wave ' + (900 + i) + ' ✓ +12k{gold} {skull}2{militia}', cls: 'won' }));
  return { state: s, log, extra: { ui: { tab: 'castle', intro: true } } };
}

// Median and 95th percentile of `runs` timings of `what` in the page, in ms;
// the gold changes before each call so every panel is written anew.
function timing(page, what, runs = 300) {
  return page.evaluate(
    ([name, n]) => {
      const t = [];
      for (let i = 0; i < n; i++) {
        CMApp.s.gold += 1;
        const t0 = performance.now();
        CMApp[name]();
        t.push(performance.now() - t0);
      }
      t.sort((a, b) => a - b);
      return { median: t[Math.floor(n / 2)], p95: t[Math.floor(0.95 * n)] };
    },
    [what, runs]
  );
}

async function lateFigures(browser, base) {
  const page = await browser.newPage({ viewport: { width: 980, height: 780 } });
  await page.addInitScript(hostDouble({ load: JSON.stringify(lateGame()) }));
  await page.goto(base + '/app.html');
  await page.waitForFunction(() => window.__host.calls.some((c) => c[1] === 'shown'));
  for (const what of ['panels', 'hud']) {
    const r = await timing(page, what);
    console.log(`${what} on a late-game state: median ${r.median.toFixed(3)} ms, p95 ${r.p95.toFixed(3)} ms`);
  }
  await page.close();
}

async function busy(page, cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
  return m.TaskDuration;
}

// Main-thread share over a window; `typing` keeps a pull of counts ready.
async function window(page, cdp, typing) {
  const feeder = typing
    ? setInterval(() => page.evaluate(() => window.__host.pulls.push({ k: 2, c: 0, m: 0.05 })).catch(() => {}), 250)
    : null;
  const t0 = await busy(page, cdp);
  const w0 = Date.now();
  await new Promise((r) => setTimeout(r, SECONDS * 1000));
  const t1 = await busy(page, cdp);
  if (feeder) clearInterval(feeder);
  return (t1 - t0) / ((Date.now() - w0) / 1000);
}

async function main() {
  const state = midGame();
  const load = JSON.stringify({ state, log: [], extra: {} });
  const { server, base } = await serve();
  const browser = await launch();
  try {
    await lateFigures(browser, base);
    if (process.argv.includes('--late-only')) return;
    const page = await browser.newPage();
    await page.addInitScript(hostDouble({ load }));
    await page.goto(base + '/app.html');
    await page.waitForFunction(() => window.__host.calls.some((c) => c[1] === 'shown'));
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await new Promise((r) => setTimeout(r, 2000));

    const idle = await window(page, cdp, false);
    const typing = await window(page, cdp, true);
    console.log(`page main thread, idle:   ${(100 * idle).toFixed(2)} % of one core over ${SECONDS} s`);
    console.log(`page main thread, typing: ${(100 * typing).toFixed(2)} % of one core over ${SECONDS} s`);

    const perFlush = await page.evaluate(() => {
      // One flush as the 250 ms timer runs it: the rules' input and the events' presentation.
      const s = CMApp.s;
      const n = 2000;
      let t = s.lastInput;
      const t0 = performance.now();
      for (let i = 0; i < n; i++) {
        t += 250;
        CMApp.handle(Fortress.input(s, { keys: 3, clicks: 0, meters: 0.05 }, t), CMApp.snapshot());
      }
      return (performance.now() - t0) / n;
    });
    console.log(`one flush on a mid-game state (tier ${state.tier}, wave ${state.wave.n}): ${(perFlush * 1000).toFixed(1)} µs`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

#!/usr/bin/env node
// Benchmark of the page in headless Chromium against a stand-in host: the
// main thread's busy time over 60 s idle and over 60 s of steady typing, as a
// share of one core, and the cost of one flush on a mid-game state.
// Prints figures; asserts nothing. `--seconds N` shortens the two windows.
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

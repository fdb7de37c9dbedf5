#!/usr/bin/env node
// Benchmark of the chest reveal in headless Chromium against a stand-in host,
// on a late-game state: the main thread's busy time as a share of one core
// while a golden chest is knocked open and dealt, while the stage waits for a
// click, while it rests in its last phase and after it closed; and the frames
// dropped while the loot flies into the display.
// Prints figures; asserts nothing.
'use strict';

const { serve } = require('../tests/browser/serve.js');
const { launch } = require('../tests/browser/browser.js');
const { hostDouble } = require('../tests/browser/host-double.js');
const { lateGame } = require('../tests/support');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function busy(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((x) => x.name === 'TaskDuration').value;
}

const revealFrames = () => page.evaluate(() => CMReveal.peek().frames);
let page;

// Busy share of one core while `during` runs, and the reveal's frames per second.
async function share(cdp, during) {
  const b0 = await busy(cdp);
  const f0 = await revealFrames();
  const t0 = Date.now();
  await during();
  const b1 = await busy(cdp);
  const secs = (Date.now() - t0) / 1000;
  const fps = ((await revealFrames()) - f0) / secs;
  return (100 * (b1 - b0)) / secs + ' ' + fps;
}

const phase = (page) => page.evaluate(() => CMReveal.peek());
const pct = (x) => {
  const [busyShare, fps] = x.split(' ').map(Number);
  return busyShare.toFixed(2) + ' % of a core, reveal loop ' + fps.toFixed(1) + ' frames/s';
};

async function main() {
  const { server, base } = await serve();
  const browser = await launch();
  page = await browser.newPage({ viewport: { width: 1200, height: 760 } });
  const s = lateGame(Date.now());
  s.chest.queue = [2, 2, 2, 1].map((r) => ({ r, why: 'found', g: 200, lv: 30 }));
  await page.addInitScript(hostDouble({ load: JSON.stringify({ state: s, log: [], extra: { ui: { tab: 'hero', intro: true } } }) }));
  await page.goto(base + '/app.html');
  await page.waitForFunction(() => window.__host.calls.some((c) => c[1] === 'shown'));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await sleep(1500);

  const before = await share(cdp, () => sleep(5000));
  console.log('before any reveal, 5 s: ' + pct(before));

  const knocking = await share(cdp, async () => {
    await page.evaluate(() => CMApp.openChests(false));
    await sleep(600);
    const { need } = await phase(page);
    for (let i = 0; i < need; i++) {
      await page.mouse.click(600, 330);
      await sleep(120);
    }
    await page.waitForFunction(() => CMReveal.peek().phase === 'done', null, { timeout: 20000 });
  });
  console.log('a golden chest knocked open at 8 clicks/s and dealt: ' + pct(knocking));
  console.log('one reveal picture, mean: ' + (await phase(page)).drawMs.toFixed(2) + ' ms');

  const resting = await share(cdp, () => sleep(10000));
  console.log('stage in its last phase, the 10 s after the cards: ' + pct(resting) + ' (looping now: ' + (await phase(page)).looping + ')');

  const flight = await page.evaluate(async () => {
    const gaps = [];
    let last = performance.now();
    let on = true;
    const tick = (t) => {
      gaps.push(t - last);
      last = t;
      if (on) requestAnimationFrame(tick);
    };
    requestAnimationFrame((t) => {
      last = t;
      requestAnimationFrame(tick);
    });
    document.querySelector('#reveal .rv-collect').click();
    const t0 = performance.now();
    while (CMReveal.peek().flights > 0 || CMReveal.open) await new Promise((r) => setTimeout(r, 20));
    on = false;
    const ms = performance.now() - t0;
    const frame = 1000 / 60;
    const dropped = gaps.reduce((n, g) => n + Math.max(0, Math.round(g / frame) - 1), 0);
    return { ms, frames: gaps.length, dropped, worst: Math.max(...gaps) };
  });
  console.log(
    'the flight into the display: ' + flight.ms.toFixed(0) + ' ms, ' + flight.frames + ' frames, ' +
      flight.dropped + ' dropped at 60 Hz, longest frame ' + flight.worst.toFixed(1) + ' ms'
  );

  await sleep(1000);
  const after = await share(cdp, () => sleep(10000));
  console.log('after the reveal closed, 10 s: ' + pct(after));

  await page.evaluate(() => CMApp.openChests(false));
  await sleep(3000);
  const waiting = await share(cdp, () => sleep(10000));
  console.log('a stage waiting for its first click, 10 s: ' + pct(waiting) + ' (looping now: ' + (await phase(page)).looping + ')');

  console.log('load average while measuring: ' + require('os').loadavg().map((x) => x.toFixed(1)).join(' '));
  await browser.close();
  server.close();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

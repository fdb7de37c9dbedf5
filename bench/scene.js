#!/usr/bin/env node
// Benchmark of the castle scene: render per frame on a busy late-game view
// with a warm cache, cold and warm rebuilds of the unmoving layer, rebuilds
// during a minute of steady typing, and `draw` with the blit in headless
// Chromium. Prints figures; asserts nothing. `--no-browser` skips Chromium.
'use strict';

const Art = require('../web/assets/js/fortress-art.js');
const { typingRebuilds, midGame } = require('./typing.js');

const BUSY = {
  tier: 7, phase: 'dusk', winter: true, build: true, stock: 0,
  relics: ['gold', 'power', 'loot', 'build', 'train', 'luck', 'chest', 'scout', 'rush', 'all', 'gold', 'power'],
  buildings: {
    market: { lvl: 24, cond: 0 }, barracks: { lvl: 24, cond: 0 }, wall: { lvl: 24, cond: 2 }, forge: { lvl: 24, cond: 1 },
    tower: { lvl: 1, cond: 0 }, stable: { lvl: 1, cond: 0 }, siege: { lvl: 1, cond: 0 }, chapel: { lvl: 1, cond: 0 },
  },
  flow: true, sets: ['midwinter'], troops: 240, units: { knight: 80, paladin: 60, archer: 100 },
  approach: { p: 0.7, boss: true, frost: true }, anim: { type: 'wave', t: 0.4, won: true, boss: true, frost: true, fallen: 3 },
  hero: { armor: 4, helm: 4, weapon: 4, shield: 3, legend: true }, chests: [3, 2, { r: 1, gift: true }, 0],
  blood: 0.6, fallen: 900,
};

const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const stats = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], p95: s[Math.floor(s.length * 0.95)] };
};
const f2 = (x) => x.toFixed(2);

function nodeFigures() {
  Art.clearCache();
  let t0 = process.hrtime.bigint();
  Art.render(BUSY);
  console.log('rebuild, cold (first in the process): ' + f2(ms(t0)) + ' ms');
  const warm = [];
  for (let i = 0; i < 20; i++) {
    Art.clearCache();
    t0 = process.hrtime.bigint();
    Art.render(Object.assign({}, BUSY, { frame: i }));
    warm.push(ms(t0));
  }
  const w = stats(warm);
  console.log('rebuild, warm: median ' + f2(w.median) + ' ms, p95 ' + f2(w.p95) + ' ms');
  const frames = [];
  for (let f = 0; f < 2000; f++) {
    t0 = process.hrtime.bigint();
    Art.render(Object.assign({}, BUSY, { frame: f }));
    if (f >= 200) frames.push(ms(t0));
  }
  const r = stats(frames);
  console.log('render per frame, warm cache: median ' + f2(r.median) + ' ms, p95 ' + f2(r.p95) + ' ms');
  const T = new Date(2026, 5, 10, 10, 0).getTime();
  for (const kps of [3, 5, 8]) {
    console.log(`rebuilds in a minute of steady typing at ${kps} keys/s: ${typingRebuilds(midGame(T), T, 60, kps)}`);
  }
}

async function browserFigures() {
  const { serve } = require('../tests/browser/serve.js');
  const { launch } = require('../tests/browser/browser.js');
  const { hostDouble } = require('../tests/browser/host-double.js');
  const { server, base } = await serve();
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.addInitScript(hostDouble({}));
    await page.goto(base + '/app.html');
    await page.waitForFunction(() => window.CMApp && window.CMApp.views.paint);
    const t = await page.evaluate((busy) => {
      const A = window.CMApp;
      const art = window.FortressArt;
      const off = document.createElement('canvas');
      off.width = art.W;
      off.height = art.H;
      const g = off.getContext('2d');
      const c = document.getElementById('sceneCanvas');
      const img = new ImageData(art.W, art.H);
      const times = [];
      for (let f = 0; f < 600; f++) {
        const t0 = performance.now();
        art.render(Object.assign({}, busy, { frame: f }), img.data);
        g.putImageData(img, 0, 0);
        const cg = c.getContext('2d');
        cg.imageSmoothingEnabled = false;
        cg.drawImage(off, 0, 0, c.width, c.height);
        if (f >= 100) times.push(performance.now() - t0);
      }
      const pageDraw = [];
      for (let f = 0; f < 200; f++) {
        const t0 = performance.now();
        A.views.draw();
        pageDraw.push(performance.now() - t0);
      }
      const q = (xs) => {
        const s = xs.slice().sort((a, b) => a - b);
        return [s[Math.floor(s.length / 2)], s[Math.floor(s.length * 0.95)]];
      };
      return { busy: q(times), page: q(pageDraw), canvas: [c.width, c.height] };
    }, BUSY);
    console.log(`Chromium, busy view render + blit into ${t.canvas.join(' × ')}: median ${f2(t.busy[0])} ms, p95 ${f2(t.busy[1])} ms`);
    console.log(`Chromium, the stage's draw on a fresh castle: median ${f2(t.page[0])} ms, p95 ${f2(t.page[1])} ms`);
  } finally {
    await browser.close();
    server.close();
  }
}

async function main() {
  nodeFigures();
  if (!process.argv.includes('--no-browser')) await browserFigures();
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});

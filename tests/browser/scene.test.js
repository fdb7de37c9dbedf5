// The scene in headless Chromium: the same bytes as in node, and a picture on the stage.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const Art = require('../../web/assets/js/fortress-art.js');
const { crc32 } = require('../../tools/icon-sheet.js');
const { pages } = require('./page.js');

const VIEWS = [
  { tier: 0, phase: 'day', frame: 5 },
  { tier: 3, phase: 'dusk', relics: ['gold', 'all'], stock: 3, buildings: { wall: { lvl: 5, cond: 2 } }, frame: 9 },
  { tier: 6, phase: 'night', winter: true, build: true, frame: 40 },
  { tier: 7, phase: 'day', thumb: true },
];
const open = pages(test);

test('the same view and frame give the same bytes in Chromium as in node', async () => {
  const page = await open();
  const inPage = await page.evaluate((views) => views.map((v) => Array.from(FortressArt.render(v).data)), VIEWS);
  VIEWS.forEach((v, i) => {
    Art.clearCache();
    assert.equal(crc32(Buffer.from(inPage[i])), crc32(Buffer.from(Art.render(v).data)), JSON.stringify(v));
  });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the stage paints the scene and keeps its chest click boxes', async () => {
  const page = await open();
  await page.clock.runFor(1000);
  const seen = await page.evaluate(() => {
    const c = document.getElementById('sceneCanvas');
    const off = CMApp.stage && CMApp.stage.off;
    const px = off ? Array.from(off.getContext('2d').getImageData(96, 60, 1, 1).data) : null;
    CMApp.views.paint(5000, null, null);
    const again = CMApp.views.paint(5000, null, null);
    return {
      painted: !!(CMApp.stage && CMApp.stage.painted), px, w: c.width, h: c.height, hits: Array.isArray(CMApp.sceneHits),
      repeat: again,
    };
  });
  assert.ok(seen.painted, 'a picture reached the stage');
  assert.equal(seen.px[3], 255);
  assert.ok(seen.hits, 'chest click boxes kept');
  assert.equal(seen.repeat, null, 'an unchanged picture is not handed on again');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a hidden page paints no pictures and paints again once shown', async () => {
  const page = await open();
  await page.clock.runFor(1000);
  // The page's visibility is made switchable, and pictures are counted.
  const frame = await page.evaluate(() => {
    let hidden = true;
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    let calls = 0;
    const paint = CMApp.views.paint;
    CMApp.views.paint = (...args) => {
      calls += 1;
      return paint(...args);
    };
    window.scenePeek = { show: () => (hidden = false), calls: () => calls };
    return CMApp.stage.frame;
  });
  await page.clock.runFor(1000);
  assert.equal(await page.evaluate(() => scenePeek.calls()), 0);
  assert.ok((await page.evaluate(() => CMApp.stage.frame)) > frame, 'the stage still steps while hidden');
  await page.evaluate(() => scenePeek.show());
  await page.clock.runFor(1000);
  assert.ok((await page.evaluate(() => scenePeek.calls())) > 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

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
    const px = Array.from(c.getContext('2d').getImageData(96, 60, 1, 1).data);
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

// Counts the scene's paints and the pictures copied to the visible scene
// canvas; `peek()` reads both with the stage's frame, `zero()` starts anew.
function countPictures() {
  const seen = { copies: 0, paints: 0 };
  const f = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (this.canvas.id === 'sceneCanvas') seen.copies += 1;
    return f.apply(this, args);
  };
  const paint = CMApp.views.paint;
  CMApp.views.paint = (...args) => {
    seen.paints += 1;
    return paint(...args);
  };
  window.peek = () => Object.assign({}, seen, { frame: CMApp.stage.frame });
  window.zero = () => Object.assign(seen, { copies: 0, paints: 0 });
}

async function paintsOver(page, ms, before = () => {}) {
  await page.evaluate(before);
  await page.evaluate(() => zero());
  await page.clock.runFor(ms);
  return (await page.evaluate(() => peek())).paints;
}

test('at rest the scene paints once a second; activity, the pointer and keys bring ten a second', async () => {
  const page = await open();
  await page.clock.runFor(1000);
  await page.evaluate(countPictures);
  const frame = (await page.evaluate(() => peek())).frame;
  const rest = await paintsOver(page, 3000);
  assert.ok(rest >= 2 && rest <= 4, 'at rest: ' + rest + ' paints in 3 s');
  assert.ok((await page.evaluate(() => peek())).frame - frame >= 29, 'the frame clock steps every 100 ms at rest too');
  const wakers = [
    ['activity from the host', () => window.__host.pulls.push({ k: 3 })],
    ['a pointer move on the page', () => window.dispatchEvent(new Event('pointermove'))],
    ['a key on the page', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }))],
  ];
  for (const [what, wake] of wakers) {
    const lively = await paintsOver(page, 2000, wake);
    assert.ok(lively >= 16, what + ': ' + lively + ' paints in 2 s');
    // After ten quiet seconds the scene is at rest again.
    await page.clock.runFor(10500);
    const calm = await paintsOver(page, 3000);
    assert.ok(calm <= 4, 'quiet again after ' + what + ': ' + calm + ' paints in 3 s');
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('in the overlay the resting scene holds still: no picture reaches the screen until activity moves it again', async () => {
  const page = await open({ mode: 'overlay', followMode: true }, { viewport: { width: 420, height: 150 } });
  await page.clock.runFor(1000);
  await page.evaluate(countPictures);
  const copiesOver = async (ms, before) => {
    await paintsOver(page, ms, before);
    return (await page.evaluate(() => peek())).copies;
  };
  assert.equal(await copiesOver(3000), 0, 'still at rest');
  assert.ok((await copiesOver(2000, () => window.__host.pulls.push({ k: 3 }))) >= 16, 'activity moves it');
  await page.clock.runFor(10500);
  assert.equal(await copiesOver(3000), 0, 'still again after ten quiet seconds');
  // The big window keeps its resting picture of each second.
  await page.evaluate(() => CMApp.win('full'));
  await page.clock.runFor(1000);
  assert.ok((await copiesOver(3000)) >= 2, 'the big window moves at rest');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an unchanged picture is painted but not copied to the visible canvas again', async () => {
  const page = await open();
  await page.clock.runFor(1000);
  await page.evaluate(() => {
    // Every picture from now on is the picture of one frame.
    const paint = CMApp.views.paint;
    CMApp.views.paint = (frame, anim, buildings) => paint(5000, anim, buildings);
  });
  await page.evaluate(countPictures);
  const paints = await paintsOver(page, 1000, () => window.dispatchEvent(new Event('pointermove')));
  const seen = await page.evaluate(() => peek());
  assert.ok(paints >= 8, paints + ' paints');
  assert.equal(seen.copies, 1, 'only the first picture of frame 5000 reaches the screen');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a window the host reports covered gets no pictures while rules, pulls and saves go on; uncovered, a picture at once', async () => {
  const page = await open();
  await page.clock.runFor(1000);
  await page.evaluate(countPictures);
  const before = await page.evaluate(() => ({ pulls: window.__host.pullCount, saves: window.__host.saves.length, frame: CMApp.stage.frame }));
  const covered = await paintsOver(page, 31000, () => {
    CMHost.covered = true;
    document.dispatchEvent(new Event('cm-covered'));
    window.__host.pulls.push({ k: 5 });
  });
  const during = await page.evaluate(() => ({
    pulls: window.__host.pullCount, saves: window.__host.saves.length, frame: CMApp.stage.frame, keys: CMApp.s.totals.keys,
  }));
  assert.equal(covered, 0, 'no pictures while covered');
  assert.ok(during.frame - before.frame >= 300, 'the stage steps on');
  assert.ok(during.pulls - before.pulls >= 100, 'pulls go on');
  assert.ok(during.saves > before.saves, 'saves go on');
  assert.ok(during.keys >= 5, 'the rules take the activity');
  const shown = await page.evaluate(() => {
    zero();
    CMHost.covered = false;
    document.dispatchEvent(new Event('cm-covered'));
    return peek();
  });
  assert.equal(shown.paints, 1, 'a picture as soon as the window is seen again');
  assert.equal(shown.copies, 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the big window holds its picture after a quiet minute; activity or the pointer bring ten pictures a second back', async () => {
  const page = await open();
  await page.evaluate(countPictures);
  const copiesOver = async (ms, before) => {
    await paintsOver(page, ms, before);
    return (await page.evaluate(() => peek())).copies;
  };
  await page.clock.runFor(36000);
  assert.equal(await copiesOver(5000), 0, 'a minute after the start: held');
  assert.ok((await copiesOver(2000, () => window.dispatchEvent(new Event('pointermove')))) >= 16, 'the pointer over the window');
  await page.clock.runFor(20000);
  assert.ok((await copiesOver(3000)) >= 2, 'between the lively spell and the quiet minute: a picture each second');
  await page.clock.runFor(40000);
  assert.equal(await copiesOver(5000), 0, 'held again after a quiet minute');
  assert.ok((await copiesOver(2000, () => window.__host.pulls.push({ k: 3 }))) >= 16, 'activity anywhere');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The dungeon over the castle scene: the toggle in the scene's corner, the
// info box, the frame drawn through the scene's blit, the end of the run and
// the compact overlay.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const X = require('../../web/assets/js/expedition.js');
const { START, envelope, pages } = require('./page.js');

const open = pages(test);

// With SCENE_SHOTS set to a folder, the scene is photographed at each step.
const shot = (page, name) => process.env.SCENE_SHOTS && page.screenshot({ path: process.env.SCENE_SHOTS + '/scene-' + name + '.png' });

function state(run) {
  const s = F.create(5, START - 3600000);
  X.ensure(s);
  if (run) assert.ok(X.start(s, 'barrow', X.members(s).slice(0, 5).map((m) => m.id), START - 1000));
  return s;
}

const corner = (page) => page.evaluate(() => {
  const vis = (id) => !document.getElementById(id).hidden;
  const c = document.getElementById('x-scene');
  const box = document.getElementById('scene');
  const g = c.getContext('2d');
  const px = g.getImageData(0, 0, c.width, c.height).data;
  let lit = 0;
  for (let i = 0; i < px.length; i += 4) if (px[i] + px[i + 1] + px[i + 2] > 0) lit++;
  return {
    canvas: vis('x-scene'), toggle: vis('x-toggle'), info: vis('x-info'), dng: box.classList.contains('dng'),
    text: document.getElementById('x-toggle').textContent, title: document.getElementById('x-toggle').title,
    infoText: document.getElementById('x-info').textContent,
    store: [c.width, c.height], css: [c.getBoundingClientRect().width, c.getBoundingClientRect().height],
    box: [box.clientWidth, box.clientHeight], dpr: devicePixelRatio, lit: lit > 0,
    after: c.previousElementSibling && c.previousElementSibling.id,
  };
});
const savedScene = (page) => page.evaluate(() => JSON.parse(window.__host.saves.at(-1)).extra.ui.x.scene);

test('without a run or a last run the toggle is hidden and the castle shows', async () => {
  const page = await open({ load: envelope(state(false), [], { ui: { tab: 'castle', intro: true, x: { scene: 'dungeon' } } }) });
  await page.clock.runFor(500);
  const c = await corner(page);
  assert.deepEqual([c.canvas, c.toggle, c.info, c.dng], [false, false, false, false]);
  assert.equal(c.after, 'sceneCanvas', 'the dungeon canvas sits right after the castle canvas');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the toggle shows the running dungeon over the castle, counts down, and flips back; the choice is saved', async () => {
  const page = await open({ load: envelope(state(true), [], { ui: { tab: 'castle', intro: true } }) }, { deviceScaleFactor: 2 });
  await page.clock.runFor(500);
  let c = await corner(page);
  assert.deepEqual([c.canvas, c.toggle, c.info], [false, true, false]);
  assert.equal(c.text.trim(), 'Mossy Barrow 0/5');
  assert.equal(c.title, 'Watch your party in the dungeon');
  await shot(page, 'castle-with-toggle');

  await page.click('#x-toggle');
  c = await corner(page);
  assert.deepEqual([c.canvas, c.toggle, c.info, c.dng], [true, true, true, true]);
  assert.equal(c.text.trim(), 'Fortress');
  assert.equal(c.title, 'Back to your fortress');
  assert.match(c.infoText, /^\d+:\d\d$/);
  assert.ok(c.lit, 'the frame is drawn at once');
  // The backing store is the shown size in device pixels: no scaling by the page's styles.
  assert.deepEqual(c.store, [Math.round(c.css[0] * c.dpr), Math.round(c.css[1] * c.dpr)]);
  assert.ok(c.css[0] > c.box[0] - 4 && c.css[1] > c.box[1] - 4, 'the dungeon covers the scene: ' + JSON.stringify(c));
  assert.equal(await savedScene(page), 'dungeon');
  const left = c.infoText;
  await page.clock.runFor(2000);
  assert.notEqual((await corner(page)).infoText, left, 'the time left counts down');
  await shot(page, 'dungeon-running');

  await page.click('#x-toggle');
  c = await corner(page);
  assert.deepEqual([c.canvas, c.toggle, c.info, c.dng], [false, true, false, false]);
  assert.equal(await savedScene(page), 'fortress');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('when the run ends the dungeon stays with its outcome; back at the fortress the toggle goes', async () => {
  const s = state(true);
  const page = await open({ load: envelope(s, [], { ui: { tab: 'castle', intro: true, x: { scene: 'dungeon' } } }) });
  await page.clock.runFor(500);
  assert.equal((await corner(page)).canvas, true, 'a stored dungeon choice shows the run at once');
  await page.clock.fastForward(s.exp.run.dur + 1000);
  await page.clock.runFor(1500);
  const last = await page.evaluate(() => CMApp.s.exp.last);
  const c = await corner(page);
  assert.deepEqual([c.canvas, c.toggle, c.info], [true, true, true]);
  assert.equal(c.infoText, last.won ? '✓' : '✗ ' + last.cleared + '/5');
  await shot(page, 'dungeon-over');

  await page.click('#x-toggle');
  assert.deepEqual(Object.values(await corner(page)).slice(0, 3), [false, false, false]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('in the compact overlay the dungeon hides the info box, the toggle text and the goal bar; the pills stay above it', async () => {
  const page = await open(
    { load: envelope(state(true), [], { ui: { tab: 'castle', intro: true, x: { scene: 'dungeon' } } }), mode: 'overlay' },
    { viewport: { width: 420, height: 160 } }
  );
  await page.clock.runFor(1000);
  const seen = await page.evaluate(() => {
    const shown = (sel) => {
      const el = document.querySelector(sel);
      const r = el.getBoundingClientRect();
      return getComputedStyle(el).display !== 'none' && r.width > 0 && r.height > 0;
    };
    const pill = document.getElementById('pGold').getBoundingClientRect();
    const top = document.elementFromPoint(pill.left + 2, pill.top + pill.height / 2);
    return {
      overlay: document.body.classList.contains('overlay'), canvas: shown('#x-scene'), toggle: shown('#x-toggle'),
      text: shown('#x-toggle span'), info: shown('#x-info'), goal: shown('#goalBar'), pillOnTop: !!top.closest('#pills'),
    };
  });
  assert.deepEqual(seen, { overlay: true, canvas: true, toggle: true, text: false, info: false, goal: false, pillOnTop: true });
  await shot(page, 'overlay');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the dungeon draws no frames while the host reports the window covered, and one at once when it is seen again', async () => {
  const page = await open({ load: envelope(state(true), [], { ui: { tab: 'castle', intro: true, x: { scene: 'dungeon' } } }) });
  await page.clock.runFor(500);
  await page.evaluate(() => {
    window.copies = 0;
    const f = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (...args) {
      if (this.canvas.id === 'x-scene') window.copies += 1;
      return f.apply(this, args);
    };
    CMHost.covered = true;
    document.dispatchEvent(new Event('cm-covered'));
  });
  await page.clock.runFor(3000);
  assert.equal(await page.evaluate(() => window.copies), 0, 'no dungeon frames while covered');
  const shown = await page.evaluate(() => {
    CMHost.covered = false;
    document.dispatchEvent(new Event('cm-covered'));
    return window.copies;
  });
  assert.equal(shown, 1, 'a frame as soon as the window is seen again');
  assert.deepEqual(page.errors, []);
  await page.close();
});

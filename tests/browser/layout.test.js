// The big window's layout at the sizes players run it: nothing of the goal,
// the task or the tier names is cut, the panels get the height the log does
// not need, and the one-column page keeps the scene's shape.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const X = require('../../web/assets/js/expedition.js');
const { START, envelope, pages, pause } = require('./page.js');

const open = pages(test);

// A second-tier castle with four chips: Forge Fire, Rested, empty troop
// slots and a damaged building; today's task has the longest text.
function busy() {
  const s = F.create(5, START - 3600000);
  Object.assign(s, { tier: 1, keyRate: 300, rested: 1500, gold: 12345 });
  s.buildings.market.lvl = 2;
  s.buildings.market.cond = 1;
  s.buildings.market.repair = 40;
  s.today.task = { id: 'deco', need: 1, done: false };
  return s;
}

async function show(state, viewport, extra = {}, log = []) {
  const ui = Object.assign({ tab: 'castle', intro: true }, extra);
  const page = await open({ load: envelope(state, log, { ui }) }, { viewport });
  await pause(page);
  await page.clock.runFor(1500);
  return page;
}

const box = (page, sel) =>
  page.evaluate((q) => {
    const e = document.querySelector(q);
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, w: r.width, h: r.height, sw: e.scrollWidth, cw: e.clientWidth, sh: e.scrollHeight, ch: e.clientHeight };
  }, sel);

// Every element under `sel` whose text runs past its own box or its parent's.
const cut = (page, sel) =>
  page.evaluate((q) => {
    const out = [];
    for (const e of document.querySelectorAll(q)) {
      const r = e.getBoundingClientRect();
      const p = e.parentElement.getBoundingClientRect();
      if (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1 || r.right > p.right + 1 || r.left < p.left - 1) {
        out.push(e.textContent);
      }
    }
    return out;
  }, sel);

test('at 980 × 780 with four chips the goal, the task and every tier name show whole', async () => {
  const page = await show(busy(), { width: 980, height: 780 });
  assert.equal(await page.locator('#chips .chip').count(), 4);
  assert.deepEqual(await cut(page, '#goal, #goal > *, #task, #task > *'), []);
  assert.match(await page.textContent('#goal b'), /^[\d.,k]+\/[\d.,k]+$/);
  assert.equal(await page.textContent('#task .txt'), 'Place a different decoration in your castle');
  const bar = await box(page, '#goalBar');
  for (const sel of ['#goal', '#task', '#chips']) {
    const b = await box(page, sel);
    assert.ok(b.left >= bar.left - 1 && b.right <= bar.right + 1 && b.bottom <= bar.bottom + 1, sel + ' inside the bar');
  }
  assert.deepEqual(await cut(page, '#track .cell span'), []);
  const names = await page.$$eval('#track .cell span', (list) => list.map((e) => e.textContent));
  assert.deepEqual(names.slice(4), ['Citadel 1/4', 'Citadel 2/4', 'Citadel 3/4', 'Citadel']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('at 980 × 780 the log fills the stage column under the track and the Castle panel needs no scrolling', async () => {
  const page = await show(busy(), { width: 980, height: 780 });
  const [stage, progress, log, panels, side] = await Promise.all(['#stage', '#progress', '#log', '#panels', '#tabs'].map((q) => box(page, q)));
  assert.ok(log.top >= progress.bottom && log.right <= stage.right + 1, 'under the tier track');
  assert.ok(log.bottom >= 780 - 16 - 1, 'down to the window\'s padding');
  assert.ok(log.h >= 96, 'at least 6rem');
  assert.ok(panels.left >= side.left && panels.bottom >= 780 - 16 - 1, 'the panels take the side column down to its end');
  assert.ok(panels.sh <= panels.ch, 'the Castle panel fits: ' + panels.sh + ' in ' + panels.ch);
  await page.close();
});

test('at 1024 × 640 the log takes what its lines need, from 6rem up to 30 % of the column', async () => {
  const lines = (n) => Array.from({ length: n }, (_, i) => ({ t: '09:' + String(i % 60).padStart(2, '0'), ic: 'gold', text: 'line ' + i, cls: '' }));
  for (const [n, want] of [[2, 96], [60, 0.3 * (640 - 32)]]) {
    const page = await show(busy(), { width: 1024, height: 640 }, {}, lines(n));
    const [log, tabs, panels] = await Promise.all(['#log', '#tabs', '#panels'].map((q) => box(page, q)));
    assert.ok(Math.abs(log.h - want) <= 2, n + ' lines: log ' + log.h + ', want ' + want);
    assert.ok(log.left >= tabs.left, n + ' lines: in the side column');
    assert.ok(panels.h >= 640 - 32 - tabs.h - 28 - log.h - 3 * 8 - 2, n + ' lines: the panels get the rest (' + panels.h + ')');
    await page.close();
  }
});

test('at 1280 × 820 the place card\'s odds and Start button and the last run show without scrolling', async () => {
  const s = busy();
  X.ensure(s);
  const party = X.members(s).map((m) => m.id).slice(0, 5);
  assert.ok(X.start(s, 'barrow', party, START - 3 * 3600000));
  X.tick(s, START - 3 * 3600000 + s.exp.run.dur + 1, 1e6);
  const page = await show(s, { width: 1280, height: 820 }, { tab: 'exp', x: { view: 'map', place: 'barrow', party } });
  const panels = await box(page, '#panels');
  const inside = async (sel) => {
    const b = await box(page, sel);
    assert.ok(b, sel + ' shown');
    assert.ok(b.top >= panels.top - 1 && b.bottom <= panels.bottom + 1, sel + ' within the panel: ' + b.top + '–' + b.bottom + ' in ' + panels.top + '–' + panels.bottom);
  };
  await inside('#exp [data-xstart]');
  await inside('#exp .odds');
  await inside('#exp .card.last');
  assert.equal(await page.evaluate(() => document.querySelector('#panels').scrollTop), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('in one column the scene keeps its 96 : 60 shape and the page scrolls', async () => {
  for (const width of [700, 420]) {
    const page = await show(busy(), { width, height: 900 });
    const scene = await box(page, '#scene');
    assert.ok(Math.abs(scene.h - (scene.w * 60) / 96) <= 1, width + ': ' + scene.w + ' × ' + scene.h);
    assert.ok(await page.evaluate(() => document.scrollingElement.scrollHeight > innerHeight), width + ': the page scrolls');
    await page.close();
  }
});

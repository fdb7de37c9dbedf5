// The Hero, Collection and Trophies panels in Chromium on a late game: every
// button changes the state through the rules and saves once; the portrait
// survives the panels' refresh; names from a save render as text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, lateGame } = require('../support');
const { pages, pause, START, envelope } = require('./page.js');

const openPage = pages(test);

const saves = (page) => page.evaluate(() => window.__host.saves.length);

// The page saves every 30 s counted from its start, which comes later on a
// busy machine; a test's clicks must not share their moment with that save.
// The clock runs until it has saved once, so the next one is 30 s away.
async function pastAutosave(page) {
  const before = await saves(page);
  for (let i = 0; i < 32 && (await saves(page)) === before; i++) await page.clock.runFor(1000);
}

async function open(state, tab) {
  const page = await openPage({ load: envelope(state, [], { ui: { tab, intro: true } }) }, { viewport: { width: 1200, height: 760 } });
  await pause(page);
  await page.clock.runFor(1200);
  await pastAutosave(page);
  return page;
}
const state = (page) => page.evaluate(() => JSON.parse(JSON.stringify(CMApp.s)));

// Clicks a button, then checks that exactly one save followed.
async function act(page, selector) {
  const before = await saves(page);
  await page.click(selector);
  await page.clock.runFor(50);
  assert.equal((await saves(page)) - before, 1, 'saves after ' + selector);
}

test('equipping from the bag, scrap mode and forging change the state and save once each', async () => {
  const s = lateGame(START);
  const page = await open(s, 'hero');
  const amulet = s.hero.bag[0];
  await act(page, '#heroBag [data-gear="0"]');
  let now = await state(page);
  assert.deepEqual(now.hero.eq.amulet, amulet, 'worn');
  assert.equal(now.hero.bag.length, 6);

  await act(page, '#heroBag [data-scrapmode]');
  assert.equal(await page.locator('#heroBag .item.scrap').count(), 6, 'every bag button turns red');
  const gold = now.gold;
  await act(page, '#heroBag [data-gear="0"]');
  now = await state(page);
  assert.equal(now.hero.bag.length, 5);
  assert.ok(now.gold > gold, 'scrapped for gold');
  const box = await page.locator('#heroBag [data-gear="0"]').boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  await page.clock.runFor(100);
  assert.match(await page.locator('#tt').textContent(), /click to scrap/);

  await act(page, '#heroLegs [data-legend="aegis"]');
  now = await state(page);
  assert.ok(now.hero.legends.includes('aegis'));
  assert.ok(now.hero.bag.some((it) => it.leg === 'aegis'), 'the forged piece is in the bag');
  assert.equal(await page.locator('#heroLegs [data-legend="aegis"]').count(), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the portrait is painted once and survives the panels refresh', async () => {
  const page = await open(lateGame(START), 'hero');
  const painted = () =>
    page.evaluate(() => {
      const c = document.getElementById('portrait');
      const d = c.getContext('2d').getImageData(0, 0, 32, 44).data;
      let n = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] === 255) n += 1;
      return n;
    });
  await page.evaluate(() => {
    window.__canvas = document.getElementById('portrait');
    window.__puts = 0;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...a) {
      if (this.canvas === window.__canvas) window.__puts += 1;
      return put.apply(this, a);
    };
  });
  const first = await painted();
  assert.ok(first > 300, 'a figure is drawn');
  await page.clock.runFor(5000);
  assert.equal(await page.evaluate(() => document.getElementById('portrait') === window.__canvas), true, 'the same canvas');
  assert.equal(await painted(), first, 'not blank after five refreshes');
  assert.equal(await page.evaluate(() => window.__puts), 0, 'not repainted while nothing worn changed');
  await page.click('#heroBag [data-gear="1"]');
  await page.clock.runFor(50);
  assert.equal(await page.evaluate(() => window.__puts), 1, 'repainted once after equipping');
  await page.close();
});

test('placing a decoration and trading duplicates change the state and save once each', async () => {
  const s = lateGame(START);
  const page = await open(s, 'relics');
  await act(page, '#relics [data-equip="banner|b-blue"]');
  assert.equal((await state(page)).deco.banner, 'b-blue');
  const queued = s.chest.queue.length;
  const dupes = F.dupes(s, 0);
  assert.ok(dupes >= F.CFG.tradeCost);
  await act(page, '#relics [data-trade="0"]');
  const now = await state(page);
  assert.equal(now.chest.queue.length, queued + 1);
  assert.equal(now.chest.queue.at(-1).r, 1, 'commons trade for an iron chest');
  assert.equal(F.dupes(now, 0), dupes - F.CFG.tradeCost);
  assert.equal(await page.locator('#relics [data-trade="3"]').isDisabled(), true);
  await page.close();
});

test('trophy shares appear once the board has answered', async () => {
  const page = await open(lateGame(START), 'ach');
  assert.equal(await page.locator('#ach .ach small').count(), 0);
  await page.evaluate(() => {
    CMApp.boardDoc = { players: 4, ach: { have: { [Fortress.ACHIEVEMENTS[0].id]: 1, [Fortress.ACHIEVEMENTS[1].id]: 1e12 } } };
    // Set behind the board's back, so the test moves the change stamp.
    CMApp.touch();
  });
  await page.clock.runFor(1100);
  assert.deepEqual(await page.locator('#ach .ach small').allTextContents(), ['25%', '100%']);
  await page.close();
});

test('names and values from a save render as text', async () => {
  const s = lateGame(START);
  const evil = '<img src=x onerror="window.__pwned=1">';
  s.hero.bag.push({ slot: 'helm', r: '"><img src=x onerror="window.__pwned=1">', lv: 1, q: 1, leg: evil, set: evil });
  s.hero.bag.push({ slot: evil, r: 1, lv: 1, q: 1 });
  s.relics.push(evil);
  s.ach[evil] = START;
  s.curios[evil] = 3;
  const page = await open(s, 'hero');
  for (const tab of ['hero', 'relics', 'ach']) {
    await page.click(`#tabs [data-tab="${tab}"]`);
    await page.clock.runFor(1100);
  }
  await page.click('#tabs [data-tab="hero"]');
  await page.clock.runFor(1100);
  const box = await page.locator('#heroBag .item').last().boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  await page.clock.runFor(100);
  const seen = await page.evaluate(() => ({ imgs: document.querySelectorAll('#panels img, #tt img').length, pwned: !!window.__pwned }));
  assert.deepEqual(seen, { imgs: 0, pwned: false });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a closed tab\'s panel is not built each second; opening the tab or the big window builds it at once', async () => {
  // No chests waiting, so the page keeps to the mode the host reports.
  const s = lateGame();
  s.chest.queue = [];
  const page = await open(s, 'castle');
  await page.evaluate(() => {
    const built = (window.built = { hero: 0, castle: 0 });
    for (const name of Object.keys(built)) {
      const f = CMApp.views.panels[name];
      CMApp.views.panels[name] = () => {
        built[name] += 1;
        f();
      };
    }
  });
  const built = () => page.evaluate(() => Object.assign({}, window.built));
  await page.clock.runFor(3000);
  let n = await built();
  assert.equal(n.hero, 0, 'the closed Hero tab');
  assert.equal(n.castle, 0, 'nothing changed: the open Castle tab is not built again either');
  await page.evaluate(() => window.__host.pulls.push({ k: 4 }));
  await page.clock.runFor(3000);
  n = await built();
  assert.equal(n.hero, 0, 'the closed Hero tab while the castle changes');
  assert.ok(n.castle >= 3, 'the open Castle tab while the castle changes: ' + n.castle);
  await page.click('#tabs [data-tab="hero"]');
  n = await built();
  assert.equal(n.hero, 1, 'opening the Hero tab builds it');
  assert.ok(await page.evaluate(() => document.getElementById('hero').children.length > 0));
  // The overlay shows no tabs: no panel of one is built.
  await page.evaluate(() => window.__host.pulls.push({ mode: 'overlay' }));
  await page.clock.runFor(300);
  const small = await built();
  await page.clock.runFor(3000);
  n = await built();
  assert.equal(n.hero, small.hero, 'no Hero panel in the overlay');
  await page.evaluate(() => window.__host.pulls.push({ mode: 'full' }));
  await page.clock.runFor(260);
  n = await built();
  assert.equal(n.hero, small.hero + 1, 'back in the big window, the open tab is built at once');
  assert.deepEqual(page.errors, []);
  await page.close();
});

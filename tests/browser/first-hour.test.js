// What a player meets in the first minutes: the tier track and box on every
// tab, a save from yesterday shown as a new day, the stored log tab, and the
// starter gear's power.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const { START, envelope, pages } = require('./page.js');

const open = pages(test);
const DAY = 86400000;
const extra = (ui) => ({ ui: Object.assign({ tab: 'castle', intro: true }, ui) });
const text = (page, sel) => page.evaluate((s) => document.querySelector(s).textContent, sel);

test('the tier track and the tier box are drawn on every tab, for a new game, a castle building a tier and a Citadel', async () => {
  const fresh = F.create(5, START - 3600000);
  const building = F.create(6, START - 3600000);
  building.gold = 1e9;
  assert.ok(F.startTier(building));
  const citadel = F.create(7, START - 3600000);
  citadel.tier = F.CFG.tiers.length - 1;
  const cases = [
    [fresh, 'hero', 0, /^▲ /],
    [building, 'map', 0, /^\d+\/\d+today /],
    [citadel, 'relics', F.CFG.tiers.length - 1, /New keep/],
  ];
  for (const [s, tab, cur, box] of cases) {
    const page = await open({ load: envelope(s, [], extra({ tab })) }, { viewport: { width: 1280, height: 820 } });
    const track = await page.evaluate(() => [...document.querySelectorAll('#track .cell')].map((c) => c.className));
    assert.equal(track.length, F.CFG.tiers.length, tab);
    assert.equal(track.findIndex((c) => /\bcur\b/.test(c)), cur, tab + ': the current tier is framed');
    if (s === building) assert.equal(track[1], 'cell building', 'the tier being built is framed');
    assert.match(await text(page, '#tierBox'), box, tab);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('a save from yesterday shows an empty day and today\'s task until the first input', async () => {
  const s = F.create(5, START - 3 * DAY);
  s.gold = 1e9;
  assert.ok(F.startTier(s));
  F.rollDay(s, START - DAY, []);
  const yesterday = s.today;
  Object.assign(yesterday, { raw: 5000, keys: 4000, clicks: 1000, meters: 475, waves: 9, won: 9 });
  yesterday.task.done = true;
  const page = await open({ load: envelope(s, [], extra({ tab: 'map' })) }, { viewport: { width: 1280, height: 820 } });
  assert.match(await text(page, '#tierBox'), /today 0\/2000$/, 'no keys yet today');
  assert.match(await text(page, '#mapLine'), /0\.0 m today$/);
  const task = await page.evaluate(() => ({ cls: document.getElementById('task').className, count: document.querySelector('#task b').textContent }));
  assert.ok(!/\bdone\b/.test(task.cls), "yesterday's task is not shown done");
  assert.match(task.count, /^0\/\d+$/);
  assert.equal(await page.evaluate(() => CMApp.s.today.key), yesterday.key, 'the views left the state alone');
  // The first input starts the new day in the rules; the views agree.
  await page.evaluate(() => window.__host.pulls.push({ k: 30 }));
  await page.clock.runFor(1500);
  assert.notEqual(await page.evaluate(() => CMApp.s.today.key), yesterday.key);
  assert.match(await text(page, '#tierBox'), /today 30\/2000$/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the stored log tab is shown at start', async () => {
  for (const [logTab, shown] of [['combat', 'clog'], ['log', 'log'], [undefined, 'log']]) {
    const page = await open({ load: envelope(F.create(5, START - 3600000), [], extra({ logTab })) });
    const seen = await page.evaluate(() => ({
      on: [...document.querySelectorAll('#logTabs .on')].map((b) => b.dataset.logtab),
      log: document.getElementById('log').hidden,
      clog: document.getElementById('clog').hidden,
    }));
    assert.deepEqual(seen.on, [shown === 'clog' ? 'combat' : 'log'], String(logTab));
    assert.equal(seen.log, shown !== 'log', String(logTab));
    assert.equal(seen.clog, shown !== 'clog', String(logTab));
    await page.close();
  }
});

test("the starter sword and armour show what they give in the Hero tab", async () => {
  const page = await open({ load: envelope(F.create(5, START - 3600000), [], extra({ tab: 'hero' })) });
  const powers = await page.evaluate(() => [...document.querySelectorAll('#hero .slot small')].map((e) => e.textContent));
  assert.equal(powers.length, 2);
  for (const p of powers) assert.ok(Number(p) > 0, p);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the game appears as one picture: the scene is drawn when the panels first show, nothing before', async () => {
  const page = await open({ load: envelope(F.create(5, START - 3600000), [], extra({})) });
  assert.equal(await page.evaluate(() => window.__host.paintedAtShown), true);
  assert.equal(await page.evaluate(() => window.__host.hiddenAtShown), false);
  const html = require('fs').readFileSync(require('path').join(__dirname, '../../web/app.html'), 'utf8');
  assert.match(html, /<body class="starting">/, 'the page is hidden until its first display');
  await page.close();
});

test('page errors reach the host log, five a minute at most, with where they were thrown', async () => {
  const page = await open({ load: envelope(F.create(5, START - 3600000), [], extra({})) });
  const sent = () => page.evaluate(() => window.__host.pageErrors.slice());
  // The display meets a state without a wave: an error in the page's own script.
  // An exception in an event listener is reported to the window, as one in a
  // timer of the real clock would be.
  await page.evaluate(() => {
    document.body.addEventListener('cm-break', () => {
      const wave = CMApp.s.wave;
      CMApp.s.wave = null;
      try {
        CMApp.views.hud();
      } finally {
        CMApp.s.wave = wave;
      }
    });
    for (let i = 0; i < 8; i++) document.body.dispatchEvent(new Event('cm-break'));
  });
  await page.clock.runFor(100);
  const first = await sent();
  assert.equal(first.length, 5, JSON.stringify(first));
  assert.match(first[0], /^(Uncaught )?TypeError: .+ \(\/[\w/.-]+\.js:\d+\)$/);
  await page.clock.runFor(60000);
  await page.evaluate(() => {
    Promise.reject(new Error('lost promise'));
  });
  await page.clock.runFor(100);
  const later = await sent();
  assert.equal(later.length, 6, 'a new minute lets errors through again');
  assert.match(later[5], /^unhandled rejection: lost promise/);
  await page.close();
});

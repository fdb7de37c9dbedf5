// Playing an expedition by hand: plan a party, start, follow the run while
// typing, collect the last-run card and close it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const X = require('../../web/assets/js/expedition.js');
const { START, envelope, pages } = require('./page.js');

const open = pages(test);

function state() {
  const s = F.create(5, START - 3600000);
  X.ensure(s);
  return s;
}

// With EXP_SHOTS set to a folder, the tab is photographed before, during and after the run.
const shot = (page, name) => process.env.EXP_SHOTS && page.screenshot({ path: process.env.EXP_SHOTS + '/exp-' + name + '.png' });
const seats = (page) => page.$$eval('#exp [data-xout]', (b) => b.map((e) => e.dataset.xout));

test('a stored party loses its duplicate; a run is started, followed while typing and collected', async () => {
  const s = state();
  const a = s.exp.roster[0].id;
  const b = s.exp.roster[1].id;
  const extra = { ui: { tab: 'exp', intro: true, x: { view: 'map', place: 'barrow', party: [a, a, b] } } };
  const page = await open({ load: envelope(s, [], extra) });
  await page.clock.runFor(1100);
  assert.deepEqual(await seats(page), [a, b], 'the duplicate is dropped');
  await shot(page, 'before');

  await page.click('#exp [data-xstart]');
  const run = await page.evaluate(() => CMApp.s.exp.run);
  assert.deepEqual(run.party, [a, b]);
  assert.equal(run.n, 5);
  assert.match((await page.evaluate(() => CMApp.log.map((e) => e.text))).join('\n'), /Party sets out for Mossy Barrow/);
  assert.equal(await page.locator('#exp .pip').count(), 5);

  await page.evaluate(() => window.__host.pulls.push({ k: 30 }, { k: 30 }, { k: 30 }));
  await page.clock.runFor(2000);
  assert.ok(await page.evaluate(() => CMApp.s.exp.run.typed[0] > 0), 'typing reaches the run');
  assert.equal(await page.isVisible('#x-toggle'), true, 'the dungeon can be shown during the run');
  await shot(page, 'during');

  await page.clock.fastForward(run.dur + 1000);
  await page.clock.runFor(1500);
  assert.equal(await page.evaluate(() => CMApp.s.exp.run), null, 'the run is over');
  assert.equal(await page.locator('#exp .card.last').count(), 1);
  const saved = JSON.parse(await page.evaluate(() => window.__host.saves.at(-1)));
  assert.equal(saved.state.exp.run, null, 'the finished run is saved');

  await shot(page, 'after');
  await page.click('#exp [data-xseen]');
  assert.equal(await page.locator('#exp .card.last').count(), 0, 'closed');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a run under way when the page loads is shown as it stands; a disabled button does nothing', async () => {
  const s = state();
  s.exp.cleared.pass = 1;
  assert.ok(X.start(s, 'r-cathedral', X.members(s).map((m) => m.id), START - 60000));
  const extra = { ui: { tab: 'exp', intro: true, x: { view: 'map', place: 'barrow', party: [] } } };
  const page = await open({ load: envelope(s, [], extra) });
  await page.clock.runFor(1100);
  assert.equal(await page.locator('#exp .pip').count(), 7, 'a raid has seven rooms');
  assert.equal(await page.isVisible('#x-toggle'), true);
  assert.match(await page.textContent('#exp .card.run'), /Drowned Cathedral/);

  await page.click('#exp [data-xview="tavern"]');
  await page.evaluate(() => {
    CMApp.s.gold = 0;
    CMApp.panels();
  });
  const saves = await page.evaluate(() => window.__host.saves.length);
  await page.locator('#exp [data-xreroll]').dispatchEvent('click');
  assert.equal(await page.evaluate(() => window.__host.saves.length), saves, 'no save from a disabled button');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('tooltips of the map and the bag; texts with quotes logged as written; the Champion changes role and goes to his gear', async () => {
  const s = state();
  s.exp.cleared.barrow = 1;
  const hood = X.item(s, 'helm', 2, 6, 'heal', X.PLACE_BY_ID.cove, null);
  s.exp.bag.push(hood);
  const extra = { ui: { tab: 'exp', intro: true, x: { view: 'map', place: 'barrow' } } };
  const page = await open({ load: envelope(s, [], extra) }, { viewport: { width: 1100, height: 900 } });
  await page.clock.runFor(1100);
  await page.hover('#exp .mk[data-xplace="cove"]');
  assert.match(await page.textContent('#tt'), /Smugglers' Cove.*Dungeon · 5.*Lv 4–8/);
  assert.equal(await page.isVisible('#tt'), true);

  await page.click('#exp .mk[data-xplace="cove"]');
  await page.click('#exp [data-xstart]');
  const log = await page.$$eval('#log li', (li) => li.map((e) => e.textContent));
  assert.ok(log.some((t) => t.includes("Party sets out for Smugglers' Cove")), log.join('\n'));

  await page.click('#exp [data-xview="company"]');
  await page.hover('#exp .bag [data-tt="xi:' + hood.id + '"]');
  assert.match(await page.textContent('#tt'), /Tidewater Hood.*Item Level 6 \(\+2\).*helps nobody right now/, 'the whole company is away');

  await page.locator('#exp [data-xrole="tank"]').dispatchEvent('click');
  assert.equal(await page.evaluate(() => CMApp.s.exp.hero.role), 'dps', 'no role change while the Champion is away');
  await page.click('#exp [data-xsel="hero"]');
  await page.click('#exp .gearto');
  assert.equal(await page.isVisible('#hero'), true, 'the Hero tab is open');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A pulse without end repaints the whole window at the display's rate for as
// long as it is shown; during a run the player may watch any tab for minutes.
test('during a run no tab and neither window mode holds an animation without end', async () => {
  const s = state();
  assert.ok(X.start(s, 'barrow', [s.exp.roster[0].id], START - 60000));
  const extra = { ui: { tab: 'exp', intro: true, x: { view: 'map', place: 'barrow', party: [] } } };
  const page = await open({ load: envelope(s, [], extra), followMode: true });
  await page.clock.runFor(1100);
  const endless = () =>
    page.evaluate(() =>
      document.getAnimations().filter((a) => a.effect.getComputedTiming().iterations === Infinity).map((a) => a.effect.target.className));
  const tabs = await page.$$eval('#tabs [data-tab]', (b) => b.map((e) => e.dataset.tab));
  assert.ok(tabs.includes('exp'));
  for (const tab of tabs) {
    await page.click('#tabs [data-tab="' + tab + '"]');
    await page.clock.runFor(1100);
    assert.deepEqual(await endless(), [], tab);
  }
  await page.evaluate(() => CMApp.win('overlay'));
  await page.clock.runFor(1100);
  assert.deepEqual(await endless(), [], 'overlay');
  assert.deepEqual(page.errors, []);
  await page.close();
});

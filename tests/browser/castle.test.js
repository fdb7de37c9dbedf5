// Playing the castle by hand: the introduction, the action buttons, their
// single save and redraw, refusals, reset, tabs, tooltips and hostile saves.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const { START, envelope, pages } = require('./page.js');

const open = pages(test);
const SEEN = { ui: { tab: 'castle', intro: true } };

function state(fields = {}) {
  const s = F.create(5, START - 3600000);
  return Object.assign(s, fields);
}

// Counts saves and redraws from now on.
const watch = (page) =>
  page.evaluate(() => {
    window.__count = { hud: 0, panels: 0 };
    if (!window.__orig) {
      window.__orig = { hud: CMApp.hud, panels: CMApp.panels };
      for (const k of ['hud', 'panels']) {
        CMApp[k] = () => {
          window.__count[k] += 1;
          window.__orig[k]();
        };
      }
    }
    window.__count.saves0 = window.__host.saves.length;
  });

const counted = (page) =>
  page.evaluate(() => ({ saves: window.__host.saves.length - window.__count.saves0, hud: window.__count.hud, panels: window.__count.panels }));

const ONE = { saves: 1, hud: 1, panels: 1 };
const NONE = { saves: 0, hud: 0, panels: 0 };
const lastSaved = async (page) => JSON.parse(await page.evaluate(() => window.__host.saves.at(-1)));
const logTexts = (page) => page.evaluate(() => CMApp.log.map((e) => e.text));

test('a new player sees the introduction and starts; the choice is saved', async () => {
  const page = await open();
  await page.clock.runFor(300);
  assert.equal(await page.isVisible('#intro'), true);
  assert.match(await page.textContent('#intro'), /Clackmoor.*Type.*Click.*Move mouse.*Breaks cost nothing\. Only counts are kept, never which key\./s);
  await watch(page);
  await page.click('#intro [data-start]');
  assert.equal(await page.isVisible('#intro'), false);
  assert.deepEqual(await counted(page), ONE);
  assert.equal((await lastSaved(page)).extra.ui.intro, true);
  await page.clock.runFor(1000);
  assert.equal(await page.isVisible('#intro'), false, 'not shown again');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('build, train and start the next tier: each changes the state, saves once and redraws once', async () => {
  const page = await open({ load: envelope(state({ gold: 7500 }), [], SEEN) });
  const steps = [
    ['[data-build="market"]', (s) => s.buildings.market.lvl === 1],
    ['[data-train="militia|1"]', (s) => s.troops.militia === 4],
    ['[data-tier]', (s) => s.build && s.build.tier === 1],
  ];
  for (const [sel, done] of steps) {
    await watch(page);
    await page.click(sel);
    assert.deepEqual(await counted(page), ONE, sel);
    assert.ok(done((await lastSaved(page)).state), sel);
  }
  assert.equal((await logTexts(page))[0], 'Motte started');
  assert.match(await page.textContent('#tierBox'), /0\/2/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('founding a new keep from the Citadel asks first, and only logs what happened', async () => {
  const citadel = state({ tier: 7, gold: 1e7, fame: 1 });
  citadel.wave.bossesWon = 12;
  for (const answer of [false, true]) {
    const page = await open({ load: envelope(citadel, [], SEEN) });
    page.once('dialog', (d) => (answer ? d.accept() : d.dismiss()));
    await watch(page);
    await page.click('[data-prestige]');
    // Cancelling changes nothing, yet the checks, save and redraw still run.
    assert.deepEqual(await counted(page), ONE);
    const s = (await lastSaved(page)).state;
    assert.equal(s.tier, answer ? 0 : 7);
    assert.equal(s.fame, answer ? 3 : 1);
    assert.equal((await logTexts(page)).includes('New keep · ★3'), answer);
    await page.close();
  }
});

test('refused actions log no success, yet save and redraw once', async () => {
  const page = await open({ load: envelope(state({ gold: 0 }), [], SEEN) });
  // Buttons the panels would show disabled, made by hand to force the refusals.
  const refused = ['data-legend="stormfury"', 'data-reforge="weapon"', 'data-gear="7"', 'data-prestige', 'data-build="chapel"', 'data-trade="3"'];
  page.on('dialog', (d) => d.accept());
  for (const attr of refused) {
    await page.evaluate((a) => {
      document.getElementById('cards').insertAdjacentHTML('afterbegin', '<button id="forced" ' + a + '>x</button>');
    }, attr);
    await page.evaluate(() => (CMApp.ui.scrap = true));
    const before = await logTexts(page);
    await watch(page);
    await page.click('#forced');
    assert.deepEqual(await counted(page), ONE, attr);
    assert.deepEqual(await logTexts(page), before, attr + ' logs nothing');
    await page.evaluate(() => document.getElementById('forced') && document.getElementById('forced').remove());
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('cancelling a reset changes and saves nothing; confirming starts over with an empty log', async () => {
  const log = [{ t: '09:00', ic: 'gold', text: 'old', cls: '' }];
  const page = await open({ load: envelope(state({ gold: 999, tier: 2 }), log, { ui: { tab: 'settings', intro: true } }) });
  page.once('dialog', (d) => d.dismiss());
  await watch(page);
  await page.click('[data-reset]');
  assert.deepEqual(await counted(page), NONE);
  assert.equal(await page.evaluate(() => CMApp.s.gold), 999);

  await page.evaluate(() => {
    CMApp.toasts.push({ icon: 'gold', text: 'queued', cls: '', long: true });
    CMApp.anims.push({ won: true });
    CMApp.held = 50;
  });
  page.once('dialog', (d) => d.accept());
  await page.click('[data-reset]');
  const seen = await page.evaluate(() => ({ gold: CMApp.s.gold, tier: CMApp.s.tier, log: CMApp.log.length, q: CMApp.toasts.length + CMApp.anims.length, held: CMApp.held }));
  assert.deepEqual(seen, { gold: 0, tier: 0, log: 0, q: 0, held: 0 });
  assert.equal((await lastSaved(page)).state.tier, 0);
  await page.close();
});

test('the stored tab opens at start; an unknown one opens the Castle', async () => {
  for (const [tab, shown] of [['map', 'map'], ['shop', 'castle'], ['<x>', 'castle']]) {
    const page = await open({ load: envelope(state(), [], { ui: { tab, intro: true } }) });
    const seen = await page.evaluate(() => ({
      panels: [...document.querySelectorAll('.panel')].filter((p) => !p.hidden).map((p) => p.id),
      on: document.querySelector('#tabs .on').dataset.tab,
    }));
    assert.deepEqual(seen, { panels: [shown], on: shown }, tab);
    await page.close();
  }
});

test('tabs switch panels and save', async () => {
  const page = await open({ load: envelope(state(), [], SEEN) });
  await watch(page);
  await page.click('#tabs [data-tab="ranks"]');
  assert.equal((await counted(page)).saves, 1);
  assert.equal(await page.isVisible('#ranks'), true);
  assert.equal(await page.isVisible('#castle'), false);
  assert.equal((await lastSaved(page)).extra.ui.tab, 'ranks');
  await page.close();
});

test('goal and task buttons open their tab and find the hinted element without building selectors', async () => {
  const page = await open({ load: envelope(state({ gold: 50 }), [], SEEN) });
  await page.click('#tabs [data-tab="map"]');
  for (const goal of ['castle|build:market', 'castle|', 'castle|a:b"]', 'castle|units']) {
    await page.evaluate((g) => {
      const b = document.getElementById('goal');
      b.hidden = false;
      b.dataset.goal = g;
    }, goal);
    await page.evaluate(() => CMApp.showTab('map'));
    await watch(page);
    await page.click('#goal');
    assert.equal((await counted(page)).saves, 1, goal);
    assert.equal(await page.evaluate(() => CMApp.ui.tab), 'castle', goal);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a tooltip near the right and bottom edges flips to stay inside the window', async () => {
  const page = await open({ load: envelope(state(), [], SEEN) }, { viewport: { width: 800, height: 600 } });
  await page.evaluate(() => {
    CMApp.views.tt.probe = (kind, id) => '<div style="width:220px;height:90px">card ' + id + '</div>';
    document.body.insertAdjacentHTML('beforeend', '<span data-tt="probe:1" style="position:fixed;right:0;bottom:0;width:30px;height:30px"></span>');
  });
  await page.mouse.move(785, 585);
  const r = await page.evaluate(() => {
    const b = document.getElementById('tt').getBoundingClientRect();
    return { hidden: document.getElementById('tt').hidden, left: b.left, right: b.right, bottom: b.bottom };
  });
  assert.equal(r.hidden, false);
  assert.ok(r.right <= 785 - 12 + 0.5, 'to the pointer\'s left: ' + JSON.stringify(r));
  assert.ok(r.bottom <= 600 - 8 + 0.5, 'above the bottom margin: ' + JSON.stringify(r));
  await page.mouse.move(400, 100);
  assert.equal(await page.evaluate(() => document.getElementById('tt').hidden), true);
  await page.close();
});

test('hostile names in a save render as text', async () => {
  const s = state();
  s.map.explored = 2;
  s.map.tiles[0] = '<img src=x onerror="window.__pwned=1">';
  const log = [{ t: '<b>1</b>', ic: '"><img src=x onerror="window.__pwned=1">', text: '<img src=x onerror="window.__pwned=1">', cls: '"><b>' }];
  const page = await open({ load: envelope(s, log, { ui: { tab: 'map', intro: true } }) });
  await page.clock.runFor(1100);
  const seen = await page.evaluate(() => ({ imgs: document.querySelectorAll('img').length, pwned: !!window.__pwned, bold: document.querySelectorAll('#log b').length }));
  assert.deepEqual(seen, { imgs: 0, pwned: false, bold: 0 });
  assert.match(await page.textContent('#log'), /<img src=x/);
  await page.close();
});

// The hinted button is made anew whenever its panel's numbers change; a pulse
// started again with each new button never ended and kept the window
// repainting at full rate.
test('the hint pulses in its first seconds only, however often its button is rebuilt', async () => {
  const page = await open({ load: envelope(state({ gold: 300 }), [], SEEN) });
  const pulse = () =>
    page.evaluate(() => {
      const el = document.querySelector('.hint');
      return {
        hinted: !!el,
        fresh: !!el && el.classList.contains('fresh'),
        pulses: document.getAnimations().filter((a) => a.effect.target.classList.contains('hint')).length,
      };
    });
  // A hint that comes up now: none while the market is out of reach, then one.
  // The gold is set behind the driver's back, so the test moves the change stamp.
  await page.evaluate(() => ((CMApp.s.gold = 0), CMApp.touch()));
  await page.clock.runFor(1000);
  assert.equal((await pulse()).hinted, false);
  await page.evaluate(() => ((CMApp.s.gold = 300), CMApp.touch()));
  await page.clock.runFor(1000);
  const first = await pulse();
  assert.deepEqual(first, { hinted: true, fresh: true, pulses: 1 });
  // Typing keeps the Castle panel's gold figures, and so its buttons, changing.
  for (let i = 0; i < 24; i++) {
    await page.evaluate(() => window.__host.pulls.push({ k: 4 }));
    await page.clock.runFor(500);
  }
  const later = await pulse();
  assert.deepEqual(later, { hinted: true, fresh: false, pulses: 0 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The page driver in headless Chromium against a stand-in host, on a fake clock.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const { START, envelope, pages } = require('./page.js');

const open = pages(test);

// Counts calls of the castle rules' input from now on.
const countInputs = (page) =>
  page.evaluate(() => {
    const orig = Fortress.input;
    window.__inputs = 0;
    Fortress.input = function (...args) {
      window.__inputs += 1;
      return orig.apply(this, args);
    };
  });

const calls = (page) => page.evaluate(() => window.__host.calls);
const pushPull = (page, r) => page.evaluate((x) => window.__host.pulls.push(x), r);
const bodyClasses = (page) => page.evaluate(() => [...document.body.classList].sort().join(' '));

test('start tells the host "script" before loading and "shown" after the first display', async () => {
  const page = await open();
  const seen = (await calls(page)).map((c) => c.join(':'));
  assert.deepEqual(seen.slice(0, 3), ['ready:script', 'load', 'ready:shown']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a save with a long log is loaded, its log cut to 80 entries', async () => {
  const state = F.create(7, START - 86400000);
  state.gold = 12345;
  const log = Array.from({ length: 120 }, (_, i) => ({ t: '09:00', ic: 'gold', text: 'entry ' + i, cls: '' }));
  const page = await open({ load: envelope(state, log, { ui: { tab: 'castle' } }) });
  const seen = await page.evaluate(() => ({ gold: CMApp.s.gold, items: document.querySelectorAll('#log li').length }));
  assert.equal(seen.gold, 12345);
  assert.equal(seen.items, 60);
  await page.clock.runFor(30000);
  const saved = JSON.parse(await page.evaluate(() => window.__host.saves.at(-1)));
  assert.equal(saved.log.length, 80);
  assert.equal(saved.log[0].text, 'entry 0');
  // The expedition tab keeps its own record under `x` and the settings make
  // the leaderboard and preference records with their defaults; the rest
  // comes back as loaded.
  const { x, ...ui } = saved.extra.ui;
  assert.deepEqual({ ...saved.extra, ui }, {
    ui: { tab: 'castle', intro: false },
    board: { optIn: false, name: '', key: '' },
    prefs: { hideFullscreen: true, autostart: false, paused: false, clickThrough: false },
  });
  await page.close();
});

test('pulled counts reach the rules; none run before the first activity nor a minute after the last', async () => {
  const page = await open();
  await countInputs(page);
  const pullsOver = async (ms) => {
    const before = await page.evaluate(() => window.__host.pullCount);
    await page.clock.runFor(ms);
    return (await page.evaluate(() => window.__host.pullCount)) - before;
  };
  const resting = await pullsOver(5000);
  assert.equal(await page.evaluate(() => window.__inputs), 0, 'no activity yet: the rules rest');
  assert.ok(resting >= 4 && resting <= 6, 'at rest the page pulls once a second: ' + resting + ' pulls in 5 s');

  await pushPull(page, { k: 40, c: 5, m: 2 });
  await page.clock.runFor(10);
  const t = await page.evaluate(() => CMApp.s.totals);
  assert.equal(t.keys, 40, 'the wake brings the counts at once');
  assert.equal(t.clicks, 5);
  assert.equal(t.meters, 2);
  assert.ok((await pullsOver(5000)) >= 19, 'pulls every 250 ms after activity');

  await page.clock.runFor(53000);
  const during = await page.evaluate(() => window.__inputs);
  await page.clock.runFor(1000);
  const at59 = await page.evaluate(() => window.__inputs);
  assert.ok(at59 - during >= 3, 'still called every 250 ms within the minute after the last activity');
  await page.clock.runFor(3000);
  const after = await page.evaluate(() => window.__inputs);
  const late = await pullsOver(5000);
  assert.equal(await page.evaluate(() => window.__inputs), after, 'quiet after a minute without activity');
  assert.ok(late >= 4 && late <= 6, 'once a second again after the quiet minute: ' + late + ' pulls in 5 s');
  await page.close();
});

test('page hide feeds what is pending and saves', async () => {
  const page = await open();
  // Few keys: the rules cap actions at 20 per second since the state was made.
  await page.evaluate(() => window.__host.pulls.push({ k: 3 }));
  await page.clock.runFor(260);
  const before = await page.evaluate(() => window.__host.saves.length);
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  await page.clock.runFor(10);
  const saves = await page.evaluate(() => window.__host.saves);
  assert.equal(saves.length, before + 1);
  assert.equal(JSON.parse(saves.at(-1)).state.totals.keys, 3);
  await page.close();
});

test('several achievements at once give one toast and one log entry each', async () => {
  const state = F.create(3, START - 3600000);
  state.tier = 3;
  state.wave.maxWon = 5;
  const page = await open({ load: envelope(state) });
  const seen = await page.evaluate(() => ({
    toasts: [document.querySelector('#toast').textContent]
      .concat(CMApp.toasts.map((t) => t.text))
      .filter((t) => /achiev|Stand|Motte|Keep|Fortress/.test(t)),
    logged: [...document.querySelectorAll('#log li')].length,
  }));
  assert.deepEqual(seen.toasts, ['4 achievements']);
  assert.equal(seen.logged, 4);
  await page.close();
});

test('pulled modes set the body classes, except within a second of the page asking', async () => {
  const page = await open();
  await pushPull(page, { mode: 'cta' });
  await page.clock.runFor(260);
  assert.equal(await bodyClasses(page), 'cta overlay');
  await pushPull(page, { mode: 'full' });
  await page.clock.runFor(260);
  assert.equal(await bodyClasses(page), '');

  await page.evaluate(() => CMApp.win('chest'));
  assert.equal(await bodyClasses(page), 'chest overlay');
  await pushPull(page, { mode: 'full', k: 3 });
  await page.clock.runFor(260);
  assert.equal(await bodyClasses(page), 'chest overlay', 'an answer written before the change is ignored');
  assert.equal(await page.evaluate(() => CMApp.s.totals.keys), 3, 'its counts still count');
  await page.clock.runFor(1000);
  assert.equal(await bodyClasses(page), '');
  await page.close();
});

test('a save that cannot be used is set aside before the fresh game saves', async () => {
  for (const config of [{ load: '{not json' }, { load: envelope({ v: 3 }) }, { loadError: 'permission denied' }]) {
    const page = await open(config);
    await page.clock.runFor(31500);
    const seen = (await calls(page)).map((c) => c[0]).filter((n) => n === 'setAside' || n === 'save');
    assert.equal(seen[0], 'setAside', JSON.stringify(config));
    assert.ok(seen.includes('save'));
    const logged = await page.evaluate(() => document.querySelector('#log').textContent);
    assert.match(logged, /save\.rejected-test\.json/);
    await page.close();
  }
});

test('a game that cannot be written as text is told to the player once and nothing is saved over the old save', async () => {
  const page = await open({ load: envelope(F.create(7, START - 86400000), [], { ui: {} }) });
  // JSON.stringify throws on this as it does on a state nested too deeply.
  await page.evaluate(() => {
    CMApp.extra.loop = CMApp.extra;
  });
  await page.clock.runFor(61500);
  const told = () => page.evaluate(() => CMApp.log.filter((e) => e.text.startsWith('Saving failed: ')).map((e) => e.text));
  assert.equal(await page.evaluate(() => window.__host.saves.length), 0);
  const texts = await told();
  assert.equal(texts.length, 1, 'told once');
  assert.match(texts[0], /^Saving failed: the game could not be written as text \(/);
  await page.evaluate(() => {
    delete CMApp.extra.loop;
  });
  await page.clock.runFor(30000);
  assert.equal(await page.evaluate(() => window.__host.saves.length), 1, 'saved again once it can be written');
  assert.equal(await page.evaluate(() => CMApp.log[0].text), 'Saving works again.');
  await page.close();
});

test('log texts are escaped before icons are put in', async () => {
  const page = await open();
  await page.evaluate(() => {
    CMApp.addLog('gold', '<img src=x onerror="window.__pwned=1"> {gold}', '');
    CMApp.panels();
  });
  const seen = await page.evaluate(() => ({
    imgs: document.querySelectorAll('#log img').length,
    icons: document.querySelectorAll('#log li:first-child .ic-gold').length,
    text: document.querySelector('#log li:first-child').textContent,
  }));
  assert.equal(seen.imgs, 0);
  assert.equal(seen.icons, 2);
  assert.match(seen.text, /<img src=x/);
  await page.close();
});

test('at rest the page pulls once a second; the host\'s wake pulls at once, and a wake during a pull pulls again after it', async () => {
  const page = await open({ noWake: true });
  const keys = () => page.evaluate(() => CMApp.s.totals.keys);
  await pushPull(page, { k: 3 });
  await page.clock.runFor(20);
  assert.equal(await keys(), 0, 'unwoken, the counts wait for the next pull');
  await page.clock.runFor(1000);
  assert.equal(await keys(), 3, 'the slow pull takes them within a second');
  await page.clock.runFor(62000);
  // The host wakes the page with the first count after its quiet minute.
  await pushPull(page, { k: 2 });
  await page.evaluate(() => document.dispatchEvent(new Event('cm-wake')));
  await page.clock.runFor(5);
  assert.equal(await keys(), 5, 'woken, at once');
  // Two wakes in one turn: the second comes while the first pull is under way.
  await page.clock.runFor(62000);
  const before = await page.evaluate(() => window.__host.pullCount);
  await page.evaluate(() => {
    document.dispatchEvent(new Event('cm-wake'));
    window.__host.pulls.push({ k: 4 });
    document.dispatchEvent(new Event('cm-wake'));
  });
  await page.clock.runFor(5);
  assert.equal((await page.evaluate(() => window.__host.pullCount)) - before, 2);
  assert.equal(await keys(), 9, 'the count that came during the first pull is not left waiting');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('nothing changed, nothing done: the refresh skips the display; the overlay builds nothing of the side column', async () => {
  const s = F.create(5, START - 3600000);
  const page = await open({ load: envelope(s, [{ t: '08:00', ic: 'gold', text: 'old', cls: '' }]), followMode: true });
  await page.evaluate(() => {
    const seen = (window.seen = { hud: 0, log: 0, writes: 0 });
    const hud = CMApp.views.hud;
    CMApp.views.hud = () => {
      seen.hud += 1;
      hud();
    };
    const log = CMApp.views.panels.log;
    CMApp.views.panels.log = () => {
      seen.log += 1;
      log();
    };
    const desc = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML');
    Object.defineProperty(Element.prototype, 'innerHTML', {
      configurable: true,
      get: desc.get,
      set(v) {
        seen.writes += 1;
        desc.set.call(this, v);
      },
    });
  });
  const over = async (ms, before = () => {}) => {
    await page.evaluate(before);
    await page.evaluate(() => Object.assign(window.seen, { hud: 0, log: 0, writes: 0 }));
    await page.clock.runFor(ms);
    return page.evaluate(() => Object.assign({}, window.seen));
  };
  assert.deepEqual(await over(5000), { hud: 0, log: 0, writes: 0 }, 'the big window at rest');
  const typing = await over(3000, () => window.__host.pulls.push({ k: 5 }));
  assert.ok(typing.hud >= 3 && typing.log >= 2, 'activity refreshes the display: ' + JSON.stringify(typing));
  await page.clock.runFor(62000);
  await page.evaluate(() => CMApp.win('overlay'));
  await page.clock.runFor(1100);
  const small = await over(3000, () => window.__host.pulls.push({ k: 5 }));
  assert.ok(small.hud >= 3, 'the overlay refreshes its display');
  assert.equal(small.log, 0, 'but builds no log: its side column is hidden');
  await page.clock.runFor(62000);
  assert.deepEqual(await over(5000), { hud: 0, log: 0, writes: 0 }, 'the overlay at rest');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the timer saves only an envelope the host does not have yet, and every time while saving fails', async () => {
  const page = await open();
  const savesOver = async (ms, before = () => {}) => {
    const n = await page.evaluate(() => window.__host.saves.length);
    await page.evaluate(before);
    await page.clock.runFor(ms);
    return (await page.evaluate(() => window.__host.saves.length)) - n;
  };
  assert.equal(await savesOver(31000), 1, 'the first save of the run');
  assert.equal(await savesOver(91000), 0, 'nothing changed: no save');
  assert.equal(await savesOver(31000, () => window.__host.pulls.push({ k: 3 })), 1, 'the keys are saved');
  await page.clock.runFor(61000);
  await page.evaluate(() => CMHost.onSaveResult(false, 'disk full'));
  assert.equal(await savesOver(91000), 3, 'while saving fails, every 30 s');
  await page.evaluate(() => CMHost.onSaveResult(true, ''));
  assert.equal(await savesOver(31000), 1, 'saving works again: the envelope once more');
  assert.equal(await savesOver(61000), 0);
  assert.equal(await savesOver(0, () => CMApp.save()), 1, 'a save asked for by an action always goes');
  assert.deepEqual(page.errors, []);
  await page.close();
});

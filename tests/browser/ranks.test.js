// The Ranks and More panels in Chromium against the stand-in host: hostile
// board answers render as text, older answers never win, deleting keeps the
// key until the service confirms, no report without a proper name, and every
// setting reaches the host.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const { START, envelope, pages } = require('./page.js');

const open = pages(test);
const KEY = '0123456789abcdef0123456789abcdef';
const MIN = 60000;

const rec = (status, body = '') => JSON.stringify({ status, body });
const OK = rec(200, '{}');

function state() {
  return F.create(5, START - 3600000);
}

const extra = (tab, board, more = {}) => Object.assign({ ui: { tab, intro: true }, board }, more);
const host = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.__host)));
const lastSaved = async (page) => JSON.parse(await page.evaluate(() => window.__host.saves.at(-1)));
const statusLine = (page) => page.textContent('#boardStatus');
const release = (page, answer) =>
  page.evaluate((a) => {
    window.__host.held.shift().resolve(a);
  }, answer);

const many = (n, make) => Array.from({ length: n }, (_, i) => make(i));
const board = (name, more = {}) =>
  JSON.stringify(Object.assign({
    players: 2,
    fame: [{ name, fame: 3, tierName: 'Motte' }],
    wave: [{ name, wave: 40 }],
    week: { id: '2026-W11', rows: [{ name, bosses: 1 }] },
  }, more));

test('hostile board texts show as plain text, cut to ten rows, inside the panel', async () => {
  const evil = [
    '<script>window.__pwned = 1</script>', '<img src=x onerror="window.__pwned=2">', '"quoted" & \'single\'', 'W'.repeat(300),
  ];
  const rows = (make) => many(15, (i) => make(evil[i % evil.length], i));
  const first = F.ACHIEVEMENTS[0].id;
  const hostile = {
    players: 8,
    fame: rows((name, i) => ({ name, fame: 20 - i, tierName: '<b onmouseover="window.__pwned=3">Citadel</b>' })),
    wave: rows((name, i) => ({ name, wave: 100 - i })),
    week: { id: '<i>2026-W11</i>', rows: rows((name, i) => ({ name, bosses: 9 - i })) },
    ach: { rows: rows((name, i) => ({ name, n: 15 - i })), have: { [first]: 4, '<img src=x onerror=alert(1)>': 8 } },
  };
  const page = await open({ board: JSON.stringify(hostile), load: envelope(state(), [], extra('ranks')) }, { viewport: { width: 1200, height: 760 } });
  const seen = await page.evaluate(() => ({
    pwned: window.__pwned,
    markup: document.querySelectorAll('#boardView script, #boardView img, #boardView b, #boardView i:not(.ic)').length,
    lists: [...document.querySelectorAll('#boardView ol')].map((ol) => ol.children.length),
    text: document.getElementById('boardView').textContent,
    titles: [...document.querySelectorAll('#boardView li')].map((li) => li.title),
    wide: document.getElementById('panels').scrollWidth - document.getElementById('panels').clientWidth,
  }));
  assert.equal(seen.pwned, undefined);
  assert.equal(seen.markup, 0);
  assert.deepEqual(seen.lists, [10, 10, 10, 10]);
  for (const name of evil) assert.ok(seen.text.includes(name.slice(0, 23)), name);
  assert.ok(seen.text.includes('★20 · <b onmouseover="window.__pwned=3">Citadel</b>'));
  assert.ok(seen.text.endsWith('8 players · <i>2026-W11</i>'));
  assert.ok(seen.titles.includes('W'.repeat(300)), 'the whole long name is in its tooltip');
  assert.ok(seen.wide <= 0, 'a long name does not widen the panel');

  await page.click('#tabs [data-tab="ach"]');
  await page.clock.runFor(1100);
  assert.match(await page.textContent('#ach'), /50%/, 'the Trophies panel shows the share from the board');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an older board answer never replaces a newer one; a failed answer keeps the board', async () => {
  const page = await open({
    answers: { board: ['hold', board('Newer'), '{}', 'reject', '{"players":0}'] },
    load: envelope(state(), [], extra('castle')),
  });
  assert.equal(await page.textContent('#boardView'), 'No entries yet.');
  await page.click('#tabs [data-tab="ranks"]');
  await page.clock.runFor(50);
  assert.match(await page.textContent('#boardView'), /1\. Newer/);
  await release(page, board('Older'));
  await page.clock.runFor(1100);
  assert.match(await page.textContent('#boardView'), /1\. Newer/, 'the late answer of the first request');
  for (let i = 0; i < 3; i++) {
    await page.clock.runFor(5 * MIN);
    assert.match(await page.textContent('#boardView'), /1\. Newer/, 'answer ' + i);
  }
  assert.equal((await host(page)).boards, 5);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('no report goes out until a name of 3 to 16 characters is saved', async () => {
  const page = await open({ report: OK, load: envelope(state(), [], extra('ranks', { optIn: false, name: '', key: '' })) });
  await page.check('#boardIn');
  await page.clock.runFor(50);
  let saved = (await lastSaved(page)).extra.board;
  assert.equal(saved.optIn, true);
  assert.match(saved.key, /^[0-9a-f]{32}$/, 'ticking makes a key');
  assert.match(await statusLine(page), /3–16/);
  for (const name of ['ab', '  ab  ', 'ab\u202ec']) {
    await page.fill('#boardName', name);
    await page.click('[data-boardsave]');
  }
  await page.clock.runFor(15 * MIN);
  assert.deepEqual((await host(page)).reports, []);
  assert.equal((await lastSaved(page)).extra.board.name, '');

  await page.fill('#boardName', '  Ann Bo  ');
  await page.press('#boardName', 'Enter');
  await page.clock.runFor(50);
  const sent = (await host(page)).reports.map((b) => JSON.parse(b));
  assert.equal(sent.length, 1);
  assert.equal(sent[0].name, 'Ann Bo');
  assert.equal(sent[0].key, saved.key);
  assert.equal(await page.inputValue('#boardName'), 'Ann Bo');
  assert.match(await statusLine(page), /^✓ reported · \d\d:\d\d$/);
  await page.clock.runFor(15 * MIN);
  assert.equal((await host(page)).reports.length, 2, 'every 15 minutes');

  await page.uncheck('#boardIn');
  await page.clock.runFor(30 * MIN);
  assert.equal((await host(page)).reports.length, 2, 'not after unticking');
  saved = (await lastSaved(page)).extra.board;
  assert.deepEqual(saved, { optIn: false, name: 'Ann Bo', key: sent[0].key });
  await page.close();
});

test('a save with a name too short from an older version sends nothing', async () => {
  const page = await open({ report: OK, load: envelope(state(), [], extra('ranks', { optIn: true, name: 'ab', key: KEY })) });
  await page.clock.runFor(31 * MIN);
  assert.deepEqual((await host(page)).reports, []);
  await page.close();
});

test('report answers show in the status line as text', async () => {
  const cases = [
    [OK, /^✓ reported · \d\d:\d\d$/],
    [rec(0), /^✗ offline · \d\d:\d\d$/],
    ['reject', /^✗ offline · \d\d:\d\d$/],
    [rec(429, '{"error":"<b>slow down</b>"}'), /^✗ <b>slow down<\/b> · \d\d:\d\d$/],
    [rec(503, 'Service Unavailable'), /^✗ 503 · \d\d:\d\d$/],
    [rec(500, '{}'), /^✗ 500 · \d\d:\d\d$/],
  ];
  const page = await open({ answers: { report: cases.map((c) => c[0]) }, load: envelope(state(), [], extra('ranks', { optIn: true, name: 'Ann', key: KEY })) });
  // The first report went out 20 s after the start.
  assert.match(await statusLine(page), cases[0][1]);
  for (const [answer, want] of cases.slice(1)) {
    await page.clock.runFor(15 * MIN);
    assert.match(await statusLine(page), want, answer);
  }
  assert.equal(await page.locator('#boardStatus b').count(), 0);
  await page.close();
});

test('deleting forgets the key only on status 200 and sends no report while it waits', async () => {
  const cases = [
    [OK, true, /^entry deleted$/],
    [rec(0), false, /^✗ offline · \d\d:\d\d$/],
    ['reject', false, /^✗ offline · \d\d:\d\d$/],
    [rec(500, '{"error":"<b>database down</b>"}'), false, /^✗ <b>database down<\/b> · \d\d:\d\d$/],
    [rec(429, '{"error":"too many deletes"}'), false, /^✗ too many deletes · \d\d:\d\d$/],
  ];
  for (const [answer, gone, words] of cases) {
    const page = await open({ report: OK, answers: { del: ['hold'] }, load: envelope(state(), [], extra('ranks', { optIn: true, name: 'Ann', key: KEY })) });
    const before = await host(page);
    assert.equal(before.reports.length, 1, 'reported 20 s after the start');
    page.once('dialog', (d) => d.accept());
    await page.click('[data-boarddel]');
    await page.clock.runFor(50);
    // While the delete waits: no report, whatever the player does.
    assert.equal((await lastSaved(page)).extra.board.optIn, false, 'reports stop as soon as the delete is asked');
    await page.click('[data-boardsave]');
    // The 15-minute report comes due once, in the first case only (it is slow to run).
    await page.clock.runFor(answer === cases[0][0] ? 16 * MIN : 50);
    let now = await host(page);
    assert.equal(now.reports.length, 1, answer);
    assert.deepEqual(now.dels, [KEY]);
    assert.equal(await page.isDisabled('[data-boarddel]'), true);
    assert.equal(await page.isDisabled('#boardIn'), true);

    const boards = now.boards;
    await release(page, answer);
    await page.clock.runFor(50);
    const saved = (await lastSaved(page)).extra.board;
    assert.equal(saved.key, gone ? '' : KEY, answer);
    assert.equal(saved.optIn, false);
    assert.match(await statusLine(page), words);
    assert.equal(await page.isChecked('#boardIn'), false);
    assert.equal(await page.isHidden('[data-boarddel]'), gone);
    now = await host(page);
    assert.equal(now.boards - boards, gone ? 1 : 0, 'the board is fetched again after a delete');
    await page.click('[data-boardsave]');
    await page.clock.runFor(50);
    assert.equal((await host(page)).reports.length, 1, 'and no report afterwards');
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('cancelling the delete changes nothing', async () => {
  const page = await open({ load: envelope(state(), [], extra('ranks', { optIn: true, name: 'Ann', key: KEY })) });
  const saves = (await host(page)).saves.length;
  page.once('dialog', (d) => {
    assert.equal(d.message(), 'Delete your leaderboard entry?');
    d.dismiss();
  });
  await page.click('[data-boarddel]');
  await page.clock.runFor(50);
  const now = await host(page);
  assert.deepEqual([now.dels, now.saves.length], [[], saves]);
  assert.equal(await page.isChecked('#boardIn'), true);
  await page.close();
});

const PLATFORM = { os: 'linux', dataDir: '/home/ann/.local/share/Clackmoor', version: '2026.12.15.1040' };

test('settings reach the host at start and on every change; chest sounds are only saved', async () => {
  const page = await open({ platform: PLATFORM, load: envelope(state(), [], extra('settings', undefined, { prefs: { paused: true } })) });
  let h = await host(page);
  assert.deepEqual(h.prefs.map((p) => JSON.parse(p)), [{ hideFullscreen: true, autostart: false, paused: true, clickThrough: false }]);
  const text = await page.textContent('#settings');
  assert.ok(text.includes('start at login'));
  assert.ok(text.includes('Only counts, never which key. Save: /home/ann/.local/share/Clackmoor · v2026.12.15.1040'));

  const want = { hideFullscreen: true, autostart: false, paused: true, clickThrough: false };
  for (const k of ['hideFullscreen', 'autostart', 'paused', 'clickThrough', 'autostart']) {
    await page.click('[data-pref="' + k + '"]');
    want[k] = !want[k];
    h = await host(page);
    assert.deepEqual(JSON.parse(h.prefs.at(-1)), want, k);
    assert.deepEqual((await lastSaved(page)).extra.prefs, want, k);
  }
  const pushed = h.prefs.length;
  await page.click('[data-sound]');
  assert.equal((await host(page)).prefs.length, pushed);
  assert.equal((await lastSaved(page)).extra.ui.sound, true);
  await page.clock.runFor(2000);
  assert.equal(await page.isChecked('[data-sound]'), true, 'the panel refresh keeps the choice');

  assert.equal(await page.isVisible('#clickInfo'), false);
  await page.click('#settings button.i');
  assert.match(await page.textContent('#clickInfo'), /^Experimental\. If the overlay turns blank/);
  assert.equal(await page.isVisible('#clickInfo'), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a save without preferences pushes the defaults once', async () => {
  const page = await open({ load: envelope(state(), [], { ui: { tab: 'castle', intro: true } }) });
  const h = await host(page);
  assert.deepEqual(h.prefs.map((p) => JSON.parse(p)), [{ hideFullscreen: true, autostart: false, paused: false, clickThrough: false }]);
  assert.equal(await page.textContent('#settings label:has([data-pref="autostart"])'), ' start with Windows', 'no platform given');
  await page.close();
});

test('the overlay and how-to-play buttons; quit reports and waits for the answer before the host quits', async () => {
  const page = await open({ answers: { report: [OK, 'hold'] }, load: envelope(state(), [], extra('settings', { optIn: true, name: 'Ann', key: KEY })) });
  await page.click('[data-overlay]');
  assert.ok((await host(page)).calls.some((c) => c[0] === 'mode' && c[1] === 'overlay'));
  await page.evaluate(() => CMApp.win('full'));
  await page.click('[data-howto]');
  assert.equal(await page.isVisible('#intro'), true);
  await page.click('[data-start]');

  await page.evaluate(() => window.__host.pulls.push({ k: 40 }));
  await page.clock.runFor(250);
  await page.click('[data-quit]');
  await page.clock.runFor(50);
  let h = await host(page);
  assert.equal(h.reports.length, 2);
  assert.ok(JSON.parse(h.reports[1]).actions >= 40, 'the pending counts are in the last report');
  assert.ok(JSON.parse(h.saves.at(-1)).state.totals.keys >= 40, 'and in the last save');
  assert.equal(h.quits, 0, 'the host waits for the report');
  await release(page, OK);
  await page.clock.runFor(50);
  h = await host(page);
  assert.equal(h.quits, 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('while the board cannot be reached the panel says offline; a board kept from before says so in its foot', async () => {
  const page = await open({
    answers: { board: ['{}', '{}', '{"players":0}', 'reject', board('Ann'), 'reject', board('Ann')] },
    load: envelope(state(), [], extra('ranks')),
  });
  assert.equal((await host(page)).boards, 2, 'at start and as the stored tab opens');
  const view = () => page.textContent('#boardView');
  assert.equal(await view(), 'Leaderboard offline · it tries again every few minutes.');
  await page.clock.runFor(5 * MIN);
  assert.equal(await view(), 'No entries yet.', 'reached, and nobody on the board');
  await page.clock.runFor(5 * MIN);
  assert.equal(await view(), 'Leaderboard offline · it tries again every few minutes.');
  await page.clock.runFor(5 * MIN);
  assert.match(await view(), /1\. Ann.*2 players · 2026-W11$/);
  await page.clock.runFor(5 * MIN);
  assert.match(await view(), /1\. Ann.*2 players · 2026-W11 · offline$/, 'the old board stays');
  await page.clock.runFor(5 * MIN);
  assert.match(await view(), /2 players · 2026-W11$/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The Ranks and More panels as HTML from a state: the board from hostile
// answers, the report built from the game, the answer words, names and keys.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const B = require('../../web/views/board.js');
const S = require('../../web/views/settings.js');
const { fresh, T0 } = require('../support');

const text = (html) => html.replace(/<[^>]+>/g, '¦').replace(/¦+/g, '¦');
// Every tag of the panels' HTML: a known element with quoted attributes whose
// values hold no markup. A service text that escaped its escaping breaks this.
const TAG = /^<\/?(div|h3|ol|li|span|p|i|label|input|button|kbd)( [a-z-]+(="[^"<>]*")?)*\s*>$/;
const tags = (html) => html.match(/<[^>]*>?/g) || [];

const row = (name, more) => Object.assign({ name }, more);
const many = (n, make) => Array.from({ length: n }, (_, i) => make(i));

function doc(more = {}) {
  return Object.assign({
    players: 3,
    fame: [row('Ann', { fame: 12, tierName: 'Citadel' }), row('Bo', { fame: 3, tierName: 'Motte' })],
    wave: [row('Ann', { wave: 2400 })],
    week: { id: '2026-W11', rows: [row('Cy', { bosses: 4 })] },
    ach: { rows: [row('Ann', { n: 20 })], have: {} },
  }, more);
}

// The rows of each column, as their text.
const columns = (html) => {
  const out = {};
  for (const part of html.split('<div class="rank">').slice(1)) {
    const title = text(part.slice(0, part.indexOf('</h3>'))).replace(/¦/g, '');
    out[title] = (part.match(/<li[^>]*>.*?<\/li>/g) || []).map((li) => text(li).replace(/^¦|¦$/g, ''));
  }
  return out;
};

test('a board answer is used only as a record with a positive number of players', () => {
  const cases = [
    ['{}', false], ['', false], ['not json', false], ['[{"players":3}]', false], ['null', false],
    ['{"players":0}', false], ['{"players":-2}', false], ['{"players":"3"}', false], ['{"players":1e999}', false],
    ['{"players":1}', true], [JSON.stringify(doc()), true],
  ];
  for (const [answer, used] of cases) assert.equal(B.readBoard(answer) !== null, used, answer);
});

test('the board shows four columns, three without achievements, and the footer', () => {
  const n = F.ACHIEVEMENTS.length;
  assert.deepEqual(columns(B.boardHTML(doc())), {
    Fame: ['1. Ann¦★12 · Citadel', '2. Bo¦★3 · Motte'],
    Wave: ['1. Ann¦2.4k'],
    'Bosses this week': ['1. Cy¦4'],
    Achievements: ['1. Ann¦20/' + n],
  });
  const three = B.boardHTML(doc({ ach: undefined }));
  assert.deepEqual(Object.keys(columns(three)), ['Fame', 'Wave', 'Bosses this week']);
  const cases = [
    [{ players: 1 }, '1 player · 2026-W11'],
    [{ players: 2 }, '2 players · 2026-W11'],
    [{ players: 1234 }, '1234 players · 2026-W11'],
    [{ players: 5, week: { rows: [] } }, '5 players'],
  ];
  for (const [more, foot] of cases) assert.ok(text(B.boardHTML(doc(more))).endsWith('¦' + foot + '¦'), foot);
  assert.equal(text(B.boardHTML(null)), '¦No entries yet.¦');
  assert.equal(text(B.boardHTML(null, true)), '¦Leaderboard offline · it tries again every few minutes.¦');
  assert.ok(text(B.boardHTML(doc({ players: 2 }), true)).endsWith('¦2 players · 2026-W11 · offline¦'));
});

test('empty, missing and malformed columns show one dash row', () => {
  for (const [field, value] of [['wave', []], ['wave', undefined], ['wave', 'lots'], ['wave', { 0: row('A', { wave: 1 }) }], ['wave', [null, 7, 'x']]]) {
    assert.deepEqual(columns(B.boardHTML(doc({ [field]: value }))).Wave, ['–'], JSON.stringify(value));
  }
  assert.deepEqual(columns(B.boardHTML(doc({ week: null }))), Object.assign(columns(B.boardHTML(doc())), { 'Bosses this week': ['–'] }));
});

test('at most ten rows per column; rows with numbers that are not finite counts are left out', () => {
  const long = B.boardHTML(doc({ wave: many(30, (i) => row('p' + i, { wave: 100 - i })) }));
  assert.equal(columns(long).Wave.length, 10);
  assert.equal(columns(long).Wave[9], '10. p9¦91');
  const odd = [
    row('str', { wave: '12' }), row('neg', { wave: -1 }), row('nan', { wave: null }), row('obj', { wave: { valueOf: 1 } }),
    row('ok', { wave: 7 }), row('big', { wave: 1e300 }), row('frac', { wave: 2.9 }),
  ];
  assert.deepEqual(columns(B.boardHTML(doc({ wave: odd }))).Wave, ['5. ok¦7', '6. big¦' + require('../../web/app.js').fmt(1e300), '7. frac¦2']);
  const fame = [row('nofame', { tierName: 'Citadel' }), row('notier', { fame: 5 }), row('badtier', { fame: 6, tierName: { x: 1 } })];
  assert.deepEqual(columns(B.boardHTML(doc({ fame }))).Fame, ['2. notier¦★5 · ', '3. badtier¦★6 · ']);
});

test('every text from the service lands in the page as text', () => {
  const evil = [
    '<script>x</script>', '"><img src=x onerror=alert(1)>', "' onmouseover='x", '&lt;b&gt;', 'x'.repeat(5000),
  ];
  const hostile = {
    players: 9,
    fame: evil.map((name) => row(name, { fame: 1, tierName: '<b>Citadel</b>"' })),
    wave: evil.map((name) => row(name, { wave: 1 })),
    week: { id: '<svg onload=x>"', rows: evil.map((name) => row(name, { bosses: 1 })) },
    ach: { rows: evil.map((name) => row(name, { n: 1 })), have: { '<x>': 1 } },
  };
  const html = B.boardHTML(hostile);
  for (const t of tags(html)) assert.match(t, TAG);
  const shown = text(html);
  assert.ok(shown.includes('1. &lt;script&gt;x&lt;/script&gt;¦'));
  assert.ok(shown.includes('★1 · &lt;b&gt;Citadel&lt;/b&gt;&quot;'));
  assert.ok(shown.includes('&amp;lt;b&amp;gt;'), 'an entity in a name is shown as written');
  assert.ok(shown.endsWith('9 players · &lt;svg onload=x&gt;&quot;¦'));
  // A long name is cut in the row; its tooltip holds it whole.
  assert.ok(shown.includes('5. ' + 'x'.repeat(23) + '…¦'));
  assert.ok(html.includes('title="' + 'x'.repeat(5000) + '"'));
});

test('names: trimmed, 3–16 characters, no control or format characters', () => {
  const cases = [
    ['Ann', 'Ann'], ['  Ann  ', 'Ann'], ['ab', null], ['   ab   ', null], ['', null], [null, null], [undefined, null],
    ['a'.repeat(16), 'a'.repeat(16)], ['a'.repeat(17), null], ['😀😀😀', '😀😀😀'], ['😀'.repeat(16), '😀'.repeat(16)],
    ['Ann\nBob', null], ['Ann\u202eBob', null], ['An\u200bn', null], ['Ann\u0000', null], ['Bertram the Bold', 'Bertram the Bold'],
  ];
  for (const [raw, want] of cases) assert.equal(B.cleanName(raw), want, JSON.stringify(raw));
});

test('a key is 32 lower-case hex digits from the random source', () => {
  const keys = new Set(Array.from({ length: 20 }, () => B.newKey()));
  assert.equal(keys.size, 20);
  for (const k of keys) assert.match(k, /^[0-9a-f]{32}$/);
});

test('the report carries the game in the service\'s order; an old week goes as an empty current one', () => {
  const s = fresh(T0);
  Object.assign(s, { tier: 4, fame: 7, prestiges: 2, relics: ['r1', 'r2'] });
  s.wave.maxWon = 55;
  s.totals.keys = 1000.7;
  s.totals.clicks = 200.6;
  s.week.actions = 321.9;
  s.week.bosses = 3;
  s.ach = { first: T0, ten: T0 };
  const board = { key: 'f'.repeat(32), name: '  Ann ', optIn: true };
  const body = B.reportBody(s, board, T0);
  assert.deepEqual(Object.keys(body), ['key', 'name', 'tier', 'maxWave', 'fame', 'prestiges', 'actions', 'week', 'relics', 'ach', 'version', 'created']);
  assert.deepEqual(body, {
    key: 'f'.repeat(32), name: 'Ann', tier: 4, maxWave: 55, fame: 7, prestiges: 2, actions: 1201,
    week: { id: F.isoWeek(T0), actions: 321, bosses: 3 }, relics: 2, ach: ['first', 'ten'], version: '2', created: T0,
  });
  const nextWeek = T0 + 7 * 86400000;
  assert.deepEqual(B.reportBody(s, board, nextWeek).week, { id: F.isoWeek(nextWeek), actions: 0, bosses: 0 });
});

test('a board answer reached the service when it is a record with a number of players', () => {
  const cases = [
    ['{"players":3}', true], ['{"players":0}', true], ['{}', false], ['', false], ['not json', false],
    ['null', false], ['[]', false], ['{"players":"3"}', false], ['<html>502</html>', false],
  ];
  for (const [answer, want] of cases) assert.equal(B.reached(answer), want, answer);
});

test('the words of a report or delete answer', () => {
  const rec = (status, body) => JSON.stringify({ status, body });
  const cases = [
    [rec(200, ''), true, '✓ reported'],
    [rec(200, '{"error":"ignored"}'), true, '✓ reported'],
    [rec(0, ''), false, '✗ offline'],
    ['', false, '✗ offline'],
    ['not json', false, '✗ offline'],
    ['null', false, '✗ offline'],
    [rec('200', ''), false, '✗ offline'],
    [rec(429, '{"error":"too many reports, try again later"}'), false, '✗ too many reports, try again later'],
    [rec(410, '{"error":"<b>entry deleted</b>"}'), false, '✗ <b>entry deleted</b>'],
    [rec(500, '{}'), false, '✗ 500'],
    [rec(500, '{"error":""}'), false, '✗ 500'],
    [rec(500, '{"error":42}'), false, '✗ 500'],
    [rec(502, '<html>Bad gateway</html>'), false, '✗ 502'],
    [rec(503, ''), false, '✗ 503'],
    [rec(400, JSON.stringify({ error: 'e'.repeat(500) })), false, '✗ ' + 'e'.repeat(99) + '…'],
  ];
  for (const [answer, ok, words] of cases) assert.deepEqual(B.answerWords(answer), { ok, words }, answer);
});

test('the opt-in form: the texts, the stored choice, the stored name escaped', () => {
  const html = B.formHTML({ optIn: true, name: 'A"n<n>', key: '' });
  for (const t of tags(html)) assert.match(t, TAG);
  assert.ok(html.includes('value="A&quot;n&lt;n&gt;"'));
  assert.ok(html.includes('placeholder="name, 3–16 characters"'));
  assert.match(html, /id="boardIn" checked/);
  assert.ok(!B.formHTML({ optIn: false, name: '', key: '' }).includes('checked'));
  assert.match(html, /maxlength="16"/);
  assert.deepEqual(text(html).split('¦').filter(Boolean), [' take part', 'i', B.INFO, 'save', 'delete entry']);
  assert.equal(B.INFO, 'Every 15 min: name, castle, highest wave, fame, number of castles and relics, achievements, action count (total and this week). Never which keys.');
});

test('the settings panel: a box per preference as stored, the platform\'s words', () => {
  const words = { autostart: 'start at login', footer: 'Only counts, never which key. Save: /home/&lt;x&gt; · v1' };
  const prefs = { hideFullscreen: true, autostart: false, paused: true, clickThrough: false };
  for (const [sound, want] of [[false, ['hideFullscreen', 'paused']], [true, ['hideFullscreen', 'paused', 'sound']]]) {
    const html = S.settingsHTML(prefs, sound, words);
    for (const t of tags(html)) assert.match(t, TAG);
    const checked = [...html.matchAll(/data-(?:pref="(\w+)"|(sound)) checked/g)].map((m) => m[1] || m[2]);
    assert.deepEqual(checked, want);
  }
  const shown = text(S.settingsHTML(prefs, false, words)).split('¦').filter((t) => t.trim());
  assert.deepEqual(shown, [
    ' hide overlay in fullscreen games', ' start at login', ' pause counting', ' click-through overlay', 'i',
    S.CLICK_THROUGH_INFO, ' chest sounds', 'Ctrl+Alt+F', ' overlay ↔ window · ', 'Ctrl+Alt+H', ' hide',
    'overlay', 'how to play', 'reset game', 'quit', 'Only counts, never which key. Save: /home/&lt;x&gt; · v1',
  ]);
  assert.equal(S.CLICK_THROUGH_INFO, 'Experimental. If the overlay turns blank: Ctrl+Alt+F, then switch it off.');
  const html = S.settingsHTML(prefs, false, words);
  assert.ok(html.includes('data-howto') && html.includes('data-reset'), 'the dispatcher\'s buttons stay');
});

test('the settings panel carries the input notice, escaped, above the save folder', () => {
  const words = { autostart: 'start at login', footer: 'Save: ~' };
  const prefs = { hideFullscreen: true, autostart: false, paused: false, clickThrough: false };
  const html = S.settingsHTML(prefs, false, words, 'add yourself <now> (sudo usermod -aG input $USER)');
  assert.match(html, /<p class="notice">add yourself &lt;now&gt; \(sudo usermod -aG input \$USER\)<\/p><p class="foot">Save: ~<\/p>$/);
  assert.ok(!S.settingsHTML(prefs, false, words, '').includes('notice'));
});

// The page driver's pure helpers and the texts it makes of rule events.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const app = require('../../web/app.js');

test('fmt writes numbers the way the head-up display shows them', () => {
  const cases = [
    [0, '0'], [999.9, '999'], [1234, '1.2k'], [9999, '10.0k'], [12345, '12k'], [999999, '1000k'],
    [1234567, '1.23M'], [12345678, '12.3M'], [1500000000, '1.5B'],
  ];
  for (const [n, text] of cases) assert.equal(app.fmt(n), text, String(n));
});

test('pct rounds to a whole percent', () => {
  assert.equal(app.pct(0.666), '67%');
  assert.equal(app.pct(0), '0%');
  assert.equal(app.pct(1), '100%');
});

test('esc turns the five HTML characters into entities', () => {
  assert.equal(app.esc(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
});

test('rich escapes markup, then puts in icons it knows and leaves the rest', () => {
  globalThis.FortressIcons = require('../../web/assets/js/fortress-icons.js');
  try {
    const html = app.rich('<b>{gold}</b> {nosuchicon} {x y}');
    assert.ok(html.startsWith('&lt;b&gt;<i class="ic ic-gold"'));
    assert.ok(html.includes('{nosuchicon}'));
    assert.ok(html.includes('{x y}'));
    assert.ok(!html.includes('<b>'));
  } finally {
    delete globalThis.FortressIcons;
  }
});

test('tierName names the Citadel stages by part', () => {
  assert.deepEqual([0, 3, 4, 5, 6, 7].map(app.tierName), [
    'Palisade', 'Fortress', 'Citadel 1/4', 'Citadel 2/4', 'Citadel 3/4', 'Citadel',
  ]);
});

const wave = (x) => Object.assign({ type: 'wave', n: 12, boss: false, frost: false, won: true, loot: 1500, stolen: 0, damaged: [], fallen: {}, wounded: {} }, x);

// event, icon, text, class, whether a toast follows
const CASES = [
  [wave({}), 'enemy', 'Wave 12 ✓ +1.5k{gold}', 'won', false],
  [wave({ won: false, loot: 0, stolen: 2500, wounded: { militia: 2, spear: 1 }, damaged: ['wall', 'forge'] }), 'enemy',
    'Wave 12 ✗ \u22122.5k{gold} {heal}3 {damaged}{wall}{forge}', 'lost', false],
  [wave({ n: 30, boss: true, frost: true, crown: { id: 'c-crown' }, fallen: { militia: 4, spear: 1 },
    gear: { icon: 'g-helm', r: 1, name: 'Iron Helm', up: true } }), 'frost',
    'Frost King 30 ✓ +1.5k{gold} +{c-crown} +{g-helm} +{chest} {skull}4{militia}1{spear}', 'won', false],
  [wave({ gear: { icon: 'g-boots', scrap: 12 }, part: { icon: 'l-aegis', have: 1, need: 2, name: 'Dawn Half' } }), 'enemy',
    'Wave 12 ✓ +1.5k{gold} +{l-aegis}1/2', 'won', false],
  [{ type: 'chestGot', r: 0, why: 'found' }, 'chest', 'Wooden chest', '', false],
  [{ type: 'chestGot', r: 2, why: 'boss' }, 'chest', 'Golden chest', 'find', true],
  [{ type: 'chestGot', r: 2, why: 'winter' }, 'gift', 'Midwinter gift', 'find', true],
  [{ type: 'dupe', gold: 4200 }, 'relic', '+4.2k{gold}', 'find', true],
  [{ type: 'relic', id: 'old-map', name: 'Old Map' }, 'relic', 'Old Map', 'find', true],
  [{ type: 'tile', tile: 'vein', index: 0 }, 'vein', 'Gold vein +2% {gold}', 'find', true],
  [{ type: 'tile', tile: 'village', index: 1 }, 'village', 'Village +3 {troops}', 'find', true],
  [{ type: 'tile', tile: 'ruins', index: 2 }, 'ruins', 'Ruins', 'find', true],
  [{ type: 'tile', tile: 'forest', index: 3, gold: 200 }, 'forest', 'Forest +200{gold}', 'find', true],
  [{ type: 'tile', tile: 'bandits', index: 4, won: true, gold: 90 }, 'bandits', 'Bandits ✓ +90{gold}', 'find', true],
  [{ type: 'tile', tile: 'bandits', index: 5, won: false }, 'bandits', 'Bandits ✗', 'find', true],
  [{ type: 'repaired', id: 'wall' }, 'repair', '{wall} ✓', '', true],
  [{ type: 'winter', end: new Date(2027, 0, 7).getTime() }, 'frost', 'Midwinter until 6 Jan · daily {gift} · {boss} Frost King 21 Dec', 'find', true],
  [{ type: 'ach', id: 'wave-1', name: 'First Stand', icon: 'enemy' }, 'trophy', 'First Stand {enemy}', 'find', true],
  [{ type: 'task', id: 'fire', gold: 1500, week: 2 }, 'fire', 'Daily task done ✓ +1.5k{gold} · 2/7 this week', 'find', true],
  [{ type: 'task', id: 'train', gold: 1500, week: 5 }, 'troops', 'Daily task done ✓ +1.5k{gold} · 5/7 this week · royal chest!', 'find', true],
  [{ type: 'tier', tier: 1, name: 'Motte' }, 'tower', 'Motte ✓', 'find', true],
  [{ type: 'buildday', tier: 5, have: 3, need: 11 }, 'days', 'Citadel 2/4 build day 3/11 ✓', 'find', true],
  [{ type: 'day', summary: { raw: 5000, keys: 4500, clicks: 500, won: 3, waves: 4, repaired: 1, relics: ['old-map'] } }, 'days',
    'Yesterday {key}4.5k {click}500 {enemy}3/4 {repair}1 {relic}1', '', true],
];

test('handle turns each rule event into its log line and toast', () => {
  for (const [ev, icon, text, cls, toasted] of CASES) {
    app.reset();
    app.handle([ev], {});
    const entry = app.log[0];
    assert.deepEqual([entry.ic, entry.text, entry.cls], [icon, text, cls], ev.type);
    assert.equal(app.toasts.some((t) => t.text.startsWith(text.replace(/!$/, ''))), toasted, 'toast for ' + text);
  }
});

test('a wave queues its battle animation with the buildings as they were before', () => {
  app.reset();
  const before = { wall: { lvl: 2, cond: 0 } };
  app.handle([wave({ boss: true, n: 10, fallen: { militia: 3 } })], before);
  assert.equal(app.anims.length, 1);
  assert.deepEqual(
    { boss: app.anims[0].boss, long: app.anims[0].long, fallen: app.anims[0].fallen, before: app.anims[0].before },
    { boss: true, long: true, fallen: 3, before }
  );
});

test('a kept rare or better find and a legendary part get toasts of their own', () => {
  app.reset();
  app.handle([wave({ gear: { icon: 'g-helm', r: 3, name: 'Wolfguard Helm', up: true } })], {});
  app.handle([wave({ gear: { icon: 'g-boots', r: 2, name: 'Steel Sabatons', up: false } })], {});
  app.handle([wave({ gear: { icon: 'g-boots', r: 1, name: 'Riding Boots', up: true } })], {});
  app.handle([wave({ part: { icon: 'l-aegis', have: 1, need: 2, name: 'Dawn Half of the Aegis' } })], {});
  assert.deepEqual(app.toasts, [
    { icon: 'g-helm', text: 'Wolfguard Helm ▲', cls: 'find gear r3', long: true },
    { icon: 'g-boots', text: 'Steel Sabatons', cls: 'find gear r2', long: false },
    { icon: 'l-aegis', text: 'Dawn Half of the Aegis 1/2', cls: 'find gear r4', long: true },
  ]);
});

test('a finished day without any action leaves no trace', () => {
  app.reset();
  app.handle([{ type: 'day', summary: { raw: 0, keys: 0, clicks: 0, won: 0, waves: 0, repaired: 0, relics: [] } }], {});
  assert.equal(app.log.length, 0);
  assert.equal(app.toasts.length, 0);
});

test('more than three achievements in one call collapse into one toast after the others', () => {
  app.reset();
  const ach = (id) => ({ type: 'ach', id, name: id, icon: 'star' });
  app.handle([ach('a'), { type: 'relic', name: 'Old Map' }, ach('b'), ach('c'), ach('d')], {});
  assert.equal(app.log.length, 5);
  assert.deepEqual(app.toasts.map((t) => t.text), ['Old Map', '4 achievements']);
});

test('packEnvelope cuts the log, never the game, until the envelope fits the host', () => {
  const entry = (i) => ({ t: '09:05', ic: 'gold', text: 'entry ' + i + ' ' + 'x'.repeat(20000), cls: '' });
  const entries = Array.from({ length: 80 }, (_, i) => entry(i));
  const bytes = (text) => Buffer.byteLength(text, 'utf8');
  const cases = [
    // state size, log entries, expected kept entries (null: fewer than all, more than none)
    ['small game, small log', 1000, entries.slice(0, 5), 5],
    ['small game, full log of big entries', 1000, entries, 80],
    ['big game, full log', app.SAVE_LIMIT - 300000, entries, null],
    ['game of multi-byte text near the limit', Math.floor((app.SAVE_LIMIT - 30000) / 3), entries, 1],
    ['game over the limit alone', app.SAVE_LIMIT + 10, entries, 0],
  ];
  for (const [name, size, log, want] of cases) {
    const state = { v: 2, note: name.includes('multi-byte') ? '€'.repeat(size) : 'g'.repeat(size) };
    const { text, kept } = app.packEnvelope(state, log, { ui: {} });
    const back = JSON.parse(text);
    assert.deepEqual(back.state, state, name);
    assert.deepEqual(back.log, log.slice(0, kept), name + ': the newest entries stay');
    if (want === null) assert.ok(kept > 0 && kept < log.length, name + ': kept ' + kept);
    else assert.equal(kept, want, name);
    if (want !== 0) assert.ok(bytes(text) <= app.SAVE_LIMIT, name + ': ' + bytes(text) + ' bytes');
  }
});

test('savingNotice tells the player in the log and a toast', () => {
  app.reset();
  app.savingNotice(false, 'open save.json.tmp: Read-only file system');
  app.savingNotice(true, '');
  assert.deepEqual(app.log.map((e) => [e.ic, e.cls]), [['log', 'find'], ['damaged', 'lost']]);
  assert.match(app.log[1].text, /^Saving failed: open save\.json\.tmp: Read-only file system\./);
  assert.equal(app.log[0].text, 'Saving works again.');
  assert.equal(app.toasts.length, 2);
});

test('platformWords names the desktop the host runs on and escapes the save folder', () => {
  const cases = [
    [{ os: 'linux', dataDir: '/home/ann/.local/share/Clackmoor', version: '2026.12.15.1040-local' },
      'start at login', 'Only counts, never which key. Save: /home/ann/.local/share/Clackmoor · v2026.12.15.1040-local'],
    [{ os: 'linux', dataDir: '/home/<b>&"x"/Clackmoor' },
      'start at login', 'Only counts, never which key. Save: /home/&lt;b&gt;&amp;&quot;x&quot;/Clackmoor'],
    [{ os: 'windows', dataDir: '' }, 'start with Windows', 'Only counts, never which key. Save: %APPDATA%\\Clackmoor'],
    [undefined, 'start with Windows', 'Only counts, never which key. Save: %APPDATA%\\Clackmoor'],
  ];
  for (const [platform, autostart, footer] of cases) {
    assert.deepEqual(app.platformWords(platform), { autostart, footer }, JSON.stringify(platform));
  }
});

test('inputNotice tells the fix only when the host reads no keyboard in a Wayland session', () => {
  const notice = app.inputNotice({ os: 'linux', input: 'xwayland-only' });
  assert.equal(notice, 'Only keys and clicks in XWayland windows are counted: add yourself to the input group ' +
    '(sudo usermod -aG input $USER), then log out and in.');
  for (const platform of [{ os: 'linux', input: 'evdev' }, { os: 'linux', input: 'x11' }, { os: 'linux' }, undefined, 'xwayland-only']) {
    assert.equal(app.inputNotice(platform), '', JSON.stringify(platform));
  }
});

test('hostPrefs fills the four host preferences from a save, defaults for the rest', () => {
  const defaults = { hideFullscreen: true, autostart: false, paused: false, clickThrough: false };
  assert.deepEqual(app.hostPrefs(undefined), defaults);
  assert.deepEqual(app.hostPrefs([true]), defaults);
  assert.deepEqual(app.hostPrefs({ autostart: true, paused: 'yes', clickThrough: true, sound: false }),
    { hideFullscreen: true, autostart: true, paused: false, clickThrough: true });
});

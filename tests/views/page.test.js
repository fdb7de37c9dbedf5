// Smaller views as tables of state → HTML: map, hud, log, hints, tabs, the
// tooltip's placement and the scene box's fit.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, fresh, setLevels } = require('../support');
const map = require('../../web/views/map.js');
const hud = require('../../web/views/hud.js');
const log = require('../../web/views/log.js');
const hints = require('../../web/views/hints.js');
const tabs = require('../../web/views/tabs.js');
const tooltip = require('../../web/views/tooltip.js');
const stage = require('../../web/views/stage.js');

test('the map is explored in a spiral from (3, 3): right, down, left, up, covering all 64 cells', () => {
  const at = (x, y) => y * 8 + x;
  assert.deepEqual(map.SPIRAL.slice(0, 10), [at(3, 3), at(4, 3), at(4, 4), at(3, 4), at(2, 4), at(2, 3), at(2, 2), at(3, 2), at(4, 2), at(5, 2)]);
  assert.equal(new Set(map.SPIRAL).size, 64);
});

test('the scouting line counts explored tiles and ends as "all explored"', () => {
  const s = fresh();
  s.map.explored = 5;
  s.today.meters = 12.34;
  assert.match(map.lineHTML(s), /5\/64 · .*12\.3 m today$/);
  s.map.explored = 64;
  assert.equal(map.lineHTML(s), 'all explored');
  assert.ok(!map.gridHTML(s).includes('scouting'));
});

test('the wave row: armistice, a boss, the Frost King, an ordinary wave', () => {
  const s = fresh(T0);
  setLevels(s, { wall: 2, market: 2 });
  s.buildings.wall.cond = 1;
  s.buildings.wall.repair = 10;
  let w = hud.waveHTML(s).html;
  assert.ok(w.includes('repair first'));
  assert.match(w, /<span class="odds" title="Armistice: no waves until something is repaired"><\/span>/);
  assert.match(w, /style="width:0\.0%"/);

  const b = fresh(T0);
  b.wave.n = 20;
  assert.ok(hud.waveHTML(b).html.includes('Wave 20 · Boss'));
  assert.ok(hud.waveHTML(b).boss);
  b.wave.frost = true;
  assert.ok(hud.waveHTML(b).html.includes('Wave 20 · Frost King'));

  const o = fresh(T0);
  o.wave.n = 12;
  const html = hud.waveHTML(o).html;
  assert.match(html, /title="Boss at wave 20 · win for ten times the loot and a chest"/);
  assert.match(html, /<span class="odds (good|mid|bad)" title="Chance to win · enemy ~/);
});

test('goal and task buttons lead to their tab and hint', () => {
  const s = fresh(T0);
  const g = hud.goalHTML(s);
  assert.equal(g.goal, 'castle|build:barracks');
  assert.match(g.title, /^Next: Spearman ← Barracks level 1 of 2 · 0\/150 gold$/);
  s.today.task = { id: 'scout', need: 100, done: false };
  s.today.meters = 0;
  const t = hud.taskHTML(s);
  assert.equal(t.goal, 'map|');
  assert.match(t.title, /^Today: Move the mouse 100 m \(scouting\) · 0\/100 · reward .* gold · this week 0\/5 for a royal chest$/);
  s.today.task = null;
  assert.equal(hud.taskHTML(s), null);
});

test('log entries from a save cannot inject markup through any field', () => {
  const hostile = { t: '<b>09</b>', ic: 'gold" onmouseover="x', text: '<img src=x onerror=alert(1)> {gold}', cls: 'won" onclick="x' };
  const html = log.entryHTML(hostile);
  assert.ok(!/<img|<b>|onmouseover=|onclick=/.test(html), html);
  assert.ok(html.startsWith('<li><time>&lt;b&gt;09&lt;/b&gt;</time>'));
  assert.match(log.entryHTML({ t: '09:00', ic: 'gold', text: 'x {gold}', cls: 'find' }), /^<li class="find">.*ic-gold.*ic-gold/);
  assert.match(log.logHTML([]), /Start typing\./);
});

test('the suggestion, in order of importance', () => {
  const s = fresh(T0);
  assert.deepEqual(hints.hint(s), null, 'no gold, nothing to do');
  s.gold = 100;
  assert.deepEqual(hints.hint(s), ['castle', 'build:market']);
  s.gold = 7000;
  assert.deepEqual(hints.hint(s), ['castle', 'tier']);
  s.tier = 2;
  s.troops = { militia: 1 };
  assert.deepEqual(hints.hint(s), ['castle', 'fill']);
});

test('a stored tab of an older version opens the Castle', () => {
  assert.deepEqual(['hero', 'ranks', 'shop', '', undefined, '__proto__'].map(tabs.knownTab), ['hero', 'ranks', 'castle', 'castle', 'castle', 'castle']);
  assert.equal(tabs.TABS.length, 8);
});

test('only the Expedition tab button carries an icon, its lair', () => {
  const html = tabs.tabsHTML();
  assert.match(html, /data-tab="exp"[^>]*><i class="ic ic-lair"[^>]*><\/i>Expedition<\/button>/);
  assert.equal((html.match(/class="ic /g) || []).length, 1);
});

test('tooltip cards sit below right of the pointer and flip or move up at the edges', () => {
  const cases = [
    // pointer, card size, window → top-left
    [[100, 100], [200, 80], [1000, 800], { left: 116, top: 116 }],
    [[900, 100], [200, 80], [1000, 800], { left: 688, top: 116 }],
    [[100, 760], [200, 80], [1000, 800], { left: 116, top: 712 }],
    [[150, 100], [400, 80], [420, 800], { left: 8, top: 116 }],
    [[100, 100], [200, 900], [1000, 800], { left: 116, top: 8 }],
  ];
  for (const [[x, y], [w, h], [vw, vh], want] of cases) assert.deepEqual(tooltip.place(x, y, w, h, vw, vh), want, JSON.stringify([x, y]));
});

test('the scene canvas is sized to whole device pixels and centred', () => {
  assert.deepEqual(stage.fit(500, 310, 1.25), { cw: 620, ch: 388, css: [496, 310.4], left: 2.4, top: 0 });
  assert.deepEqual(stage.fit(384, 240, 1), { cw: 384, ch: 240, css: [384, 240], left: 0, top: 0 });
  assert.equal(stage.fit(0, 300, 1), null);
});

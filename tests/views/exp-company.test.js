// The barracks and the tavern of the Expedition tab, made from states.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { T0, fresh, clone } = require('../support');
const X = require('../../web/assets/js/expedition.js');
const V = require('../../web/exp-ui.js');

function game() {
  const s = fresh();
  X.ensure(s);
  return s;
}

const barracks = (s, x) => V.tabParts(s, { x: Object.assign({ view: 'company' }, x) }, T0).body;
const rows = (html) => [...html.matchAll(/<div class="mrow([^"]*)"><button[^>]*data-xsel="([^"]+)"/g)].map((m) => [m[2], m[1].trim()]);
const roleButtons = (html) => [...html.matchAll(/<button[^>]*data-xrole="(\w+)"[^>]*>/g)].map((m) => [m[1], m[0].includes('disabled')]);

test('every member has a row, the Champion first; members on a run are dimmed, not left out', () => {
  const s = game();
  const ids = s.exp.roster.map((m) => m.id);
  assert.deepEqual(rows(barracks(s, { sel: ids[1] })), [['hero', ''], [ids[0], ''], [ids[1], 'on'], [ids[2], ''], [ids[3], '']]);
  X.start(s, 'barrow', ['hero', ids[1]], T0);
  assert.deepEqual(rows(barracks(s, { sel: ids[1] })), [['hero', 'away'], [ids[0], ''], [ids[1], 'away on'], [ids[2], ''], [ids[3], '']]);
  assert.ok(barracks(s, { sel: ids[1] }).includes(' · on a run</small>'), 'the card says the member is away');
  assert.deepEqual(rows(barracks(s, { sel: 'gone' })).find((r) => r[1].includes('on')), [ids[0], 'on'], 'a lost selection falls to the first');
});

test("the Champion's role buttons switch his role and select him, but not while he is away", () => {
  const s = game();
  const ui = { x: { view: 'company', sel: s.exp.roster[0].id } };
  assert.deepEqual(roleButtons(V.tabParts(s, ui, T0).body), [['tank', false], ['heal', false], ['dps', false]]);
  assert.ok(V.tabParts(s, ui, T0).body.includes('title="Healer · Lv 1"'));
  assert.equal(V.click(s, ui, 'xrole', 'heal', T0).changed, true);
  assert.equal(s.exp.hero.role, 'heal');
  assert.equal(ui.x.sel, 'hero');
  assert.equal(V.click(s, ui, 'xrole', 'boss', T0).changed, false, 'no such role');
  X.start(s, 'barrow', ['hero'], T0);
  assert.deepEqual(roleButtons(V.tabParts(s, ui, T0).body).map((b) => b[1]), [true, true, true]);
  assert.equal(V.click(s, ui, 'xrole', 'tank', T0).changed, false);
  assert.equal(s.exp.hero.role, 'heal');
});

test("the Champion's slots show his castle pieces and lead to the Hero tab; they never equip or take off", () => {
  const s = game();
  s.hero.eq.helm = { slot: 'helm', r: 2, lv: 10, q: 1 };
  s.exp.bag.push(X.item(s, 'helm', 3, 20, 'tank', null, null));
  const html = barracks(s, { sel: 'hero' });
  assert.ok(html.includes('class="slot r2" data-xhero data-tt="eq:helm"'));
  assert.ok(html.includes('data-xhero data-tt="empty:boots"'));
  assert.ok(html.includes('gear →'));
  assert.ok(!/data-xoff|data-tt="xe:/.test(html));
  assert.ok(html.includes('data-xitem') && !html.includes('<small>▲'), 'no bag piece is an upgrade for the Champion');
  assert.ok(barracks(s, { sel: s.exp.roster[0].id }).includes('<small>▲'), 'but for a member it is');
  const before = clone(s);
  const r = V.click(s, { x: { view: 'company', sel: 'hero' } }, 'xhero', '', T0);
  assert.deepEqual([r.changed, r.tab], [false, 'hero']);
  assert.deepEqual(s, before);
});

test("a member's spells are listed, locked until learnt", () => {
  const s = game();
  const m = s.exp.roster[0];
  m.lv = 8;
  const list = barracks(s, { sel: m.id }).match(/<ul class="spells">(.*?)<\/ul>/)[1];
  const items = [...list.matchAll(/<li class="(on|off)" data-tt="xs:([^"]+)">/g)].map((x) => [x[1], x[2]]);
  assert.deepEqual(items, [['on', m.id + ':0'], ['on', m.id + ':1'], ['on', m.id + ':2'], ['off', m.id + ':3'], ['off', m.id + ':4']]);
  assert.equal((list.match(/ic-lock/g) || []).length, 2);
});

test('the junk button offers what selling the junk brings, pieces only members away could use included', () => {
  const s = game();
  const ranger = s.exp.roster.find((m) => m.cls === 'ranger');
  const bow = X.item(s, 'weapon', 2, 9, 'dps', null, null, 'bow');
  const junk = X.item(s, 'helm', 0, 1, 'tank', null, null);
  s.exp.bag.push(bow, junk);
  X.start(s, 'barrow', [ranger.id], T0);
  const html = barracks(s, { sel: s.exp.roster[0].id });
  assert.match(html, new RegExp('data-xitem="' + bow.id + '"'));
  assert.ok(new RegExp('class="item r2 dim"[^>]*data-xitem="' + bow.id + '"').test(html), 'dimmed: no one at home gains');
  const offered = Number(html.match(/data-xjunk[^>]*>✕ <i[^>]*><\/i>(\d+)</)[1]);
  assert.equal(offered, X.sellJunk(clone(s)));
  assert.equal(offered, X.sellGold(s, junk) + X.sellGold(s, bow));
});

// The Castle panel, the tier box and the track as HTML made from states.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, fresh, setLevels } = require('../support');
const V = require('../../web/views/castle.js');

const card = (s, id) => V.cardHTML(s, id);
const buttons = (html) => [...html.matchAll(/<button[^>]*>/g)].map((m) => m[0]);

test('a building card shows its level against the cap, and above it the overshoot', () => {
  const cases = [
    // tier, level, shown, over
    [0, 0, '0/5', false],
    [0, 3, '3/5', false],
    [1, 10, '10/10', false],
    [1, 12, '10+2', true],
  ];
  for (const [tier, lvl, shown, over] of cases) {
    const s = setLevels(Object.assign(fresh(), { tier }), { wall: lvl });
    const html = card(s, 'wall');
    assert.ok(html.includes('>' + shown + '</span>'), shown);
    assert.equal(/class="lv over"[^>]*title="Limit 10 in Motte, 2 above it"/.test(html), over, shown);
    assert.equal(buttons(html).some((b) => b.includes('class="over"')), lvl >= F.CFG.tiers[tier].cap, 'over-cap button ' + shown);
  }
});

test('locked, damaged, ruined and finished buildings offer no build button', () => {
  const s = fresh();
  s.gold = 1e9;
  setLevels(s, { wall: 4, forge: 2, tower: 1 });
  s.buildings.wall.cond = 1;
  s.buildings.wall.repair = 300;
  s.buildings.wall.repairMax = 400;
  s.buildings.forge.cond = 2;
  s.buildings.forge.repair = 900;
  const cases = [
    // id, class, text in the body, buttons that build
    ['stable', 'locked', 'Motte', 0],
    ['wall', 'dmg', 'damaged', 0],
    ['forge', 'dmg', 'ruin', 0],
    ['tower', '', '✓', 0],
    ['market', '', '–', 1],
  ];
  for (const [id, cls, text, builds] of cases) {
    const html = card(s, id);
    assert.ok(html.startsWith('<div class="bcard' + (cls ? ' ' + cls : '') + '"'), id);
    assert.ok(html.includes(text), id + ' shows ' + text);
    assert.equal(buttons(html).filter((b) => b.includes('data-build')).length, builds, id);
  }
  assert.match(card(s, 'wall'), /title="300 keys left to repair"/);
  assert.match(card(s, 'wall'), /style="width:25\.0%"/);
});

test('the tier box: the next tier to start, the build under way, the new keep at the top', () => {
  const s = fresh();
  s.tier = 1;
  s.gold = 30000;
  s.site = { tier: 2, laid: 1 };
  let html = V.tierBoxHTML(s);
  assert.match(html, /data-tier data-hint="tier" title="Built in 3 sections; the 7 build days start after the last"( disabled)?>▲ Stone Keep ▮▯▯ · /);
  assert.ok(buttons(html)[0].includes('disabled'), 'not enough gold for a section');

  s.site = null;
  s.build = { tier: 2, days: 3 };
  s.today.raw = 2500;
  html = V.tierBoxHTML(s);
  assert.ok(html.includes('3/7') && html.includes('today done'));
  assert.ok(!html.includes('<button'));

  const top = fresh();
  top.tier = 7;
  top.fame = 2;
  top.wave.bossesWon = 23;
  html = V.tierBoxHTML(top);
  assert.match(html, /data-prestige/);
  assert.ok(html.includes(' New keep · ★2 → ★5'));
});

test('track cells: done, current and under construction', () => {
  const s = fresh();
  s.tier = 2;
  s.build = { tier: 3, days: 0 };
  const cells = V.trackCells(s).map((c) => c.cls);
  assert.deepEqual(cells.slice(0, 4), ['cell done', 'cell done', 'cell cur', 'cell building']);
  assert.equal(V.trackCells(s)[1].title, 'Motte · 6.0k gold · 2 build days · buildings up to level 10');
  assert.equal(V.trackCells(s)[0].title, 'Palisade · buildings up to level 5');
});

test('troops: only the first locked unit shows; full slots train only by replacing a weaker one', () => {
  const s = fresh(T0);
  s.gold = 1e6;
  setLevels(s, { barracks: 2 });
  s.troops = { militia: 20 };
  let html = V.unitsHTML(s);
  assert.equal((html.match(/class="unit locked"/g) || []).length, 1);
  assert.match(html, /title="Archer · locked"/);
  const spear = buttons(html).find((b) => b.includes('data-train="spear|1"'));
  assert.match(spear, /title="Slots full: replaces a Militia"/);
  assert.ok(!spear.includes('disabled'));
  const militia = buttons(html).find((b) => b.includes('data-train="militia|1"'));
  assert.match(militia, /title="Slots full and nothing weaker to replace"/);
  assert.ok(militia.includes('disabled'));

  s.troops = { militia: 2 };
  s.gold = 120;
  html = V.unitsHTML(s);
  const ten = buttons(html).find((b) => b.includes('data-train="militia|10"'));
  assert.ok(ten.includes('disabled'), 'ten cost more than the gold');
  assert.ok(!buttons(html).find((b) => b.includes('data-train="militia|1"')).includes('disabled'));
});

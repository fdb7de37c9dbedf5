// The Expedition tab as HTML and clicks made from states.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { T0, fresh } = require('../support');
const X = require('../../web/assets/js/expedition.js');
const V = require('../../web/exp-ui.js');

function game() {
  const s = fresh();
  X.ensure(s);
  s.gold = 1e9;
  return s;
}

const buttons = (html, attr) => [...html.matchAll(new RegExp('<button[^>]*data-' + attr + '[^>]*>', 'g'))].map((m) => m[0]);
const seatIds = (html) => [...html.matchAll(/data-xout="([^"]+)"/g)].map((m) => m[1]);

test('the chosen party is cleaned: duplicates, strangers and the wounded Champion go, the seats cap it', () => {
  const s = game();
  const ids = X.members(s).map((m) => m.id);
  const cases = [
    // name, stored party, wounded, kept
    ['duplicate', [ids[1], ids[1], ids[2]], false, [ids[1], ids[2]]],
    ['stranger', ['nobody', ids[1]], false, [ids[1]]],
    ['wounded Champion', ['hero', ids[1]], true, [ids[1]]],
    ['not a string', [7, ids[2]], false, [ids[2]]],
  ];
  for (const [name, party, wounded, kept] of cases) {
    s.exp.hero.wounded = wounded ? T0 + 3600000 : 0;
    const ui = { x: { party: party.slice() } };
    V.xui(ui);
    assert.deepEqual(V.cleanParty(s, ui.x, T0), kept, name);
  }
  for (let i = 0; i < 6; i++) s.exp.roster.push(X.recruit(s, 'ranger', 1, 0));
  const ui = { x: { party: X.members(s).map((m) => m.id) } };
  V.xui(ui);
  assert.equal(V.cleanParty(s, ui.x, T0).length, 5, 'five seats in a dungeon');
});

test('an emptied party stays empty until another place is chosen', () => {
  const s = game();
  const ui = {};
  const first = V.tabParts(s, ui, T0).body;
  assert.ok(seatIds(first).length > 0, 'a first visit fills the party');
  for (const id of ui.x.party.slice()) V.click(s, ui, 'xout', id, T0);
  assert.equal(seatIds(V.tabParts(s, ui, T0).body).length, 0, 'emptied by hand');
  V.click(s, ui, 'xplace', 'cove', T0);
  assert.ok(seatIds(V.tabParts(s, ui, T0).body).length > 0, 'refilled for the new place');
});

test('the heroic switch is shown and used only once the land is free', () => {
  const cases = [
    // free, chosen, switch shown, run heroic
    [false, true, false, false],
    [true, false, true, false],
    [true, true, true, true],
  ];
  for (const [free, chosen, shown, heroic] of cases) {
    const s = game();
    if (free) s.exp.free = T0 - 1000;
    const ui = { x: { heroic: chosen } };
    const html = V.tabParts(s, ui, T0).body;
    assert.equal(buttons(html, 'xheroic').length > 0, shown, 'shown ' + free + chosen);
    if (shown) assert.ok(html.includes('title="4 levels harder · loot 6 item levels higher'));
    const r = V.click(s, ui, 'xstart', '', T0);
    assert.ok(r.changed);
    assert.equal(s.exp.run.heroic, heroic, 'heroic ' + free + chosen);
  }
});

test('a started run holds its own copy of the party and shows a pip per encounter', () => {
  const cases = [['barrow', 5], ['r-cathedral', 7]];
  for (const [place, pips] of cases) {
    const s = game();
    if (X.PLACE_BY_ID[place].needs) s.exp.cleared[X.PLACE_BY_ID[place].needs] = 1;
    const ui = { x: { place } };
    V.tabParts(s, ui, T0);
    const r = V.click(s, ui, 'xstart', '', T0);
    assert.deepEqual(r.log, [['lair', 'Party sets out for ' + X.PLACE_BY_ID[place].name]]);
    assert.notEqual(s.exp.run.party, ui.x.party);
    ui.x.party.push('stray');
    assert.ok(!s.exp.run.party.includes('stray'));
    const html = V.tabParts(s, ui, T0 + 1000).body;
    assert.equal((html.match(/class="pip /g) || []).length, pips, place);
    assert.ok(html.includes('data-xabort'));
  }
});

test('the last-run card stays until closed and comes back for the next run', () => {
  const s = game();
  const ui = {};
  V.tabParts(s, ui, T0);
  V.click(s, ui, 'xstart', '', T0);
  const end = s.exp.run.t0 + s.exp.run.dur + 1;
  const events = X.tick(s, end, 0);
  assert.equal(events[events.length - 1].k, 'done');
  assert.ok(V.tabParts(s, ui, end).body.includes('class="card last"'));
  assert.ok(V.tabParts(s, ui, end + 60000).body.includes('class="card last"'), 'still there later');
  V.click(s, ui, 'xseen', '', end);
  assert.ok(!V.tabParts(s, ui, end).body.includes('class="card last"'), 'closed');
  V.click(s, ui, 'xstart', '', end);
  const end2 = s.exp.run.t0 + s.exp.run.dur + 1;
  X.tick(s, end2, 0);
  assert.ok(V.tabParts(s, ui, end2).body.includes('class="card last"'), 'next run shows it again');
});

test('names from the state go into the page escaped', () => {
  const s = game();
  const evil = '<img src=x onerror=alert(1)>';
  s.exp.roster[0].name = evil;
  s.exp.bag.push(X.item(s, 'helm', 1, 3, 'tank', null, null));
  s.exp.bag[0].name = evil;
  const ui = {};
  for (const view of ['map', 'company', 'tavern']) {
    ui.x = Object.assign(ui.x || {}, { view, sel: s.exp.roster[0].id });
    const p = V.tabParts(s, ui, T0);
    assert.ok(!(p.body + p.map).includes('<img'), view);
  }
  assert.ok(V.tabParts(s, { x: { view: 'company', sel: s.exp.roster[0].id } }, T0).body.includes('&lt;img'));
});

test('tavern and barracks clicks change the company through the rules', () => {
  const s = game();
  s.buildings.barracks.lvl = 3;
  const ui = { x: { view: 'tavern' } };
  const html = V.tabParts(s, ui, T0).body;
  const offer = s.exp.tavern.offers[0];
  assert.ok(buttons(html, 'xhire').length > 0);
  const n = s.exp.roster.length;
  const r = V.click(s, ui, 'xhire', offer.id, T0);
  assert.equal(s.exp.roster.length, n + 1);
  assert.deepEqual(r.log, [['tavern', offer.name + ' joins the company']]);
  const refused = V.click(s, ui, 'xdismiss', offer.id, T0, () => false);
  assert.equal(refused.changed, false, 'a declined question changes nothing');
  V.click(s, ui, 'xdismiss', offer.id, T0);
  assert.equal(s.exp.roster.length, n);
  s.gold = 0;
  const poor = V.tabParts(s, ui, T0).body;
  assert.ok(buttons(poor, 'xreroll')[0].includes('disabled'));
  assert.equal(V.click(s, ui, 'xreroll', '', T0).changed, false);
});

test('run events become log lines and toasts', () => {
  const place = X.PLACE_BY_ID.barrow;
  const cases = [
    [{ k: 'enc', type: 'trash', won: true, what: 'Barrow pack', loot: [] }, [], 0],
    [{ k: 'enc', type: 'boss', won: true, what: 'Rotgut', loot: [{ slot: 'helm', r: 2, name: 'Hood' }] },
      [['boss', '✓ Rotgut {g-helm}', 'find']], 1],
    [{ k: 'done', won: false, place, gold: 0, loss: { fallen: ['Ann (3)'], broken: [], worn: [], wounded: true }, ups: [], spells: [] },
      [['lair', 'Mossy Barrow failed', ''], ['skull', '✝ Ann (3) fell', 'lost'], ['hero', 'Champion wounded · 4 h', '']], 2],
  ];
  for (const [ev, lines, toasts] of cases) {
    const out = V.eventLines(ev);
    assert.deepEqual(out.lines, lines, ev.k + ev.type);
    assert.equal(out.toasts.length, toasts);
  }
});

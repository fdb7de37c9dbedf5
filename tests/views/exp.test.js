// The Expedition tab as HTML and clicks made from states.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, fresh } = require('../support');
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

const markers = (html) =>
  Object.fromEntries([...html.matchAll(/<button[^>]*class="mk([^"]*)"[^>]*data-xplace="([^"]+)"/g)].map((m) => [m[2], m[1].trim().split(/\s+/).filter(Boolean)]));

test('the land map has a marker per place at its spot, marked by its state, and the castle', () => {
  const s = game();
  s.exp.cleared.barrow = 2;
  X.start(s, 'cove', [s.exp.roster[0].id], T0);
  const html = V.tabParts(s, { x: { place: 'chapel' } }, T0).map;
  const mk = markers(html);
  assert.equal(Object.keys(mk).length, X.PLACES.length);
  const cases = [
    // place, classes
    ['barrow', ['cleared']],
    ['cove', ['running']],
    ['chapel', ['sel']],
    ['mine', []],
    ['r-cathedral', ['raid', 'locked']],
    ['r-sauros', ['raid', 'locked', 'final']],
  ];
  for (const [id, cls] of cases) assert.deepEqual(mk[id], cls, id);
  assert.ok(html.includes('style="left:70%;top:66%" data-xplace="chapel" data-tt="xp:chapel"'));
  assert.match(html, /class="mk home" style="left:50%;top:84%" data-tt="xp:home"/);
  assert.equal(V.tabParts(s, { x: { view: 'company' } }, T0).map, '', 'no map in the barracks');
});

test('a raid shows its weekly bonus until it is booked this week', () => {
  const s = game();
  s.exp.cleared.pass = 1;
  const ui = { x: { place: 'r-cathedral' } };
  const weekly = () => V.tabParts(s, ui, T0).body.includes('★ weekly bonus open');
  assert.ok(weekly());
  assert.ok(V.tabParts(s, ui, T0).body.includes('title="First clear this week: 2 more pieces from the last boss, gold ×2"'));
  s.exp.week = { id: F.isoWeek(T0), done: { 'r-cathedral': 1 } };
  assert.ok(!weekly(), 'booked');
  s.exp.week.id = 'older';
  assert.ok(weekly(), 'a new week');
  assert.ok(!V.tabParts(s, { x: { place: 'barrow' } }, T0).body.includes('weekly'), 'dungeons have none');
});

test('the place card warns what the castle loses while the Champion is away, or shows the wound', () => {
  const s = game();
  s.wave.n = 3;
  s.hero.eq.weapon = { slot: 'weapon', r: 2, lv: 40, q: 1 };
  const away = (party) => V.tabParts(s, { x: { place: 'barrow', party } }, T0).body.match(/wave (\d+)% → (\d+)%/);
  const m = away(['hero', s.exp.roster[0].id]);
  assert.ok(m, 'the warning is shown');
  assert.ok(Number(m[2]) < Number(m[1]), 'the odds fall without the Champion: ' + m[0]);
  assert.equal(away([s.exp.roster[0].id]), null, 'not without the Champion in the party');
  s.exp.hero.wounded = T0 + 90 * 60000;
  const body = V.tabParts(s, { x: { place: 'barrow', party: ['hero', s.exp.roster[0].id] } }, T0).body;
  assert.ok(body.includes(' ✚ 2 h'), 'a wounded Champion is left out and the time shown');
  assert.equal(away(['hero']), null);
});

test('the run card gives the chance of the fight under way', () => {
  const s = game();
  const ui = {};
  V.tabParts(s, ui, T0);
  V.click(s, ui, 'xstart', '', T0);
  const shown = (t) => V.tabParts(s, ui, t).body.match(/this fight <span class="(good|bad)">(\d+)%/);
  const before = shown(T0 + 1000);
  s.exp.run.typed[0] = 1e6;
  const typing = shown(T0 + 1000);
  assert.ok(Number(typing[2]) > Number(before[2]), 'typing raises it: ' + before[2] + ' → ' + typing[2]);
});

test('the last-run card lists level-ups and losses', () => {
  const s = game();
  const [a, b] = s.exp.roster;
  s.exp.last = {
    place: 'chapel', won: false, at: T0, gold: 0, loot: [], log: [], spells: [{ who: a.name, spell: 'Shield Wall' }], cleared: 2, n: 5,
    xp: { [a.id]: { xp: 200, from: 1, to: 2 }, [b.id]: { xp: 50, from: 1, to: 1 }, gone: { xp: 90, from: 1, to: 3 } },
    loss: { fallen: ['Brann (4)'], broken: ['Hood'], worn: [a.name + ': Greathelm', b.name + ': Robe'], wounded: true },
  };
  const html = V.tabParts(s, {}, T0).body;
  assert.ok(html.includes('+50–200 xp · ▲ ' + a.name + ' → 2</p>'), 'one level-up, none for the departed');
  for (const t of ['✗ Sunken Chapel · 2/5', '✝ Brann (4)', '✚ 4 h', 'title="Hood">✗ 1 broken', '▼ 2 damaged', '✦ ' + a.name + ': Shield Wall']) {
    assert.ok(html.includes(t), t);
  }
  assert.ok(html.includes('title="' + a.name + ': Greathelm · ' + b.name + ': Robe · −2 item level"'));
});

test('the Champion and his castle finds are presented with the fight', () => {
  const ev = {
    k: 'enc', type: 'final', won: true, what: 'Mother of Tides',
    loot: [{ slot: 'weapon', wt: 'staff', r: 4, name: 'Tidecaller' }, { slot: 'shield', wt: 'orb', r: 1, name: 'Orb' }],
    part: { icon: 'l-aegis', name: 'Aegis Rim', have: 2, need: 3 },
    heroGear: { icon: 'g-helm', name: 'Iron Helm', r: 3, up: true },
  };
  const out = V.eventLines(ev);
  assert.deepEqual(out.lines, [
    ['boss', '✓ Mother of Tides {w-staff}{o-orb}', 'find'],
    ['hero', '{l-aegis}Aegis Rim 2/3', 'find'],
    ['hero', '{g-helm}Iron Helm ▲', 'find'],
  ]);
  assert.deepEqual(out.toasts, [
    ['w-staff', 'Tidecaller', 'find gear r4', true],
    ['l-aegis', 'Aegis Rim 2/3', 'find gear r4', true],
    ['g-helm', 'Iron Helm ▲', 'find gear r3', true],
  ]);
  const scrapped = V.eventLines(Object.assign({}, ev, { part: null, heroGear: { icon: 'g-helm', name: 'Cap', r: 0, scrap: 40 } }));
  assert.equal(scrapped.lines.length, 1, 'a piece scrapped at once is not announced');
});

test('a stored or clicked place that is not a place falls back to the first', () => {
  const s = game();
  for (const place of ['constructor', 'toString', 'nowhere']) {
    const ui = { x: { place } };
    assert.ok(V.tabParts(s, ui, T0).body.includes('Mossy Barrow'), place);
    assert.equal(V.click(s, ui, 'xplace', place, T0).changed, false, place);
    assert.equal(ui.x.place, 'barrow');
  }
});

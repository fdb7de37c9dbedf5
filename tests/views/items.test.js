// Item cards, the Hero panel's parts and the Trophies panel's shares.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const C = require('../../web/views/cards.js');
const H = require('../../web/views/hero.js');
const Tr = require('../../web/views/trophies.js');
const { fresh } = require('../support');

const text = (html) => html.replace(/<[^>]+>/g, '¦').replace(/¦+/g, '¦');

// A castle of tier 6 whose Champion wears a rare helm and carries two more.
function castle() {
  const s = fresh();
  s.tier = 6;
  for (const id of Object.keys(s.buildings)) s.buildings[id].lvl = 6;
  const lv = F.gearBase(s);
  for (const g of F.GEAR) s.hero.eq[g.slot] = null;
  s.hero.eq.helm = { slot: 'helm', r: 2, lv: 50 * lv, q: 1 };
  s.hero.bag = [
    { slot: 'helm', r: 2, lv: 50 * lv, q: 1.0004 },
    { slot: 'boots', r: 3, lv, q: 1, set: 'wolf' },
    { slot: 'helm', r: 1, lv, q: 1 },
  ];
  return s;
}

test('a bag card compares with what is worn, or with nothing for an empty slot', () => {
  const s = castle();
  const same = text(C.bagCard(s, 0, false));
  assert.ok(!same.includes('vs. worn'), 'a difference that rounds to 0 shows no line');
  assert.match(same, /¦Worn¦Steel Greathelm¦/, 'the worn card stands beside it');
  const boots = C.bagCard(s, 1, false);
  const full = Math.round(C.shown(s, s.hero.bag[1]));
  assert.ok(full > 0);
  assert.ok(text(boots).includes('▲ +' + full + ' vs. worn'), text(boots));
  assert.ok(!text(boots).includes('Worn'), 'no worn card for an empty slot');
  assert.match(text(boots), /Wolfguard \(0\/4\)¦.*\(2\) \+10% hero power¦\(4\) \+25% troop power/);
  assert.match(text(C.bagCard(s, 2, false)), /▼ −\d+ vs\. worn/);
});

test('the bag card foot follows scrap mode; an unknown index or slot gives no card', () => {
  const s = castle();
  assert.match(text(C.bagCard(s, 1, false)), /¦click to wear ▲ · scrap ¦[\d.k]+¦$/);
  assert.match(text(C.bagCard(s, 1, true)), /¦click to scrap · ¦[\d.k]+¦$/);
  assert.equal(C.bagCard(s, 9, false), '');
  assert.equal(C.bagCard(s, 'x', false), '');
  s.hero.bag.push({ slot: '<img src=x>', r: 1, lv: 1, q: 1 });
  assert.equal(C.bagCard(s, 3, false), '');
});

test('legend cards: parts held, sources, and the forge foot', () => {
  const s = castle();
  s.buildings.forge.lvl = 0;
  s.hero.parts = { 'aegis:0': 1 };
  assert.match(text(C.legendCard(s, 'aegis')), /Parts \(1\/2\)¦.*✓ Dawn Half of the Aegis¦waves¦.*✗ Dusk Half of the Aegis¦chests¦parts drop rarely from waves and chests/);
  s.hero.parts['aegis:1'] = 1;
  assert.match(text(C.legendCard(s, 'aegis')), /¦needs a Forge¦$/);
  s.buildings.forge.lvl = 1;
  assert.match(text(C.legendCard(s, 'aegis')), /¦click ¦ to forge · ¦[\d.kM]+¦$/);
  assert.equal(C.legendCard(s, 'nope'), '');
});

test('decoration cards say how a missing piece is found', () => {
  const s = castle();
  const later = F.DECO.find((d) => d.r >= 0 && !d.season && d.wave > F.decoWave(s));
  const cases = [
    ['c-crown', /not found yet¦beat the Frost King \(from 21 Dec\)/],
    ['c-yule', /not found yet¦Midwinter gifts, 1 Dec – 6 Jan/],
    [later.id, /not found yet¦in chests after \d+ more opened/],
    ['b-red', /Starter¦In your castle/],
  ];
  for (const [id, want] of cases) assert.match(text(C.decoCard(s, id)), want, id);
  s.curios['b-blue'] = 3;
  assert.match(text(C.decoCard(s, 'b-blue')), /×3 owned¦click to place/);
});

test('the portrait key changes with worn rarity, slot or legend, not with the bag or power', () => {
  const s = castle();
  const k = H.portraitKey(s);
  s.hero.bag.pop();
  s.hero.eq.helm.lv *= 2;
  assert.equal(H.portraitKey(s), k);
  s.hero.eq.helm.r = 3;
  assert.notEqual(H.portraitKey(s), k);
});

test('trophy shares use only finite counts and stay within 0–100 %', () => {
  const [a, b, c] = F.ACHIEVEMENTS.map((x) => x.id);
  const cases = [
    [null, {}],
    [{ players: 0, ach: { have: { [a]: 1 } } }, {}],
    [{ players: '40', ach: { have: { [a]: 1 } } }, {}],
    [{ players: Infinity, ach: { have: { [a]: 1 } } }, {}],
    [{ players: 40 }, {}],
    [{ players: 40, ach: { have: { [a]: 10, [b]: 400, [c]: -3, nope: 4 } } }, { [a]: 25, [b]: 100 }],
    [{ players: 3, ach: { have: { [a]: 1, [b]: '2', [c]: NaN } } }, { [a]: 33 }],
  ];
  for (const [doc, want] of cases) assert.deepEqual(Tr.shares(doc), want, JSON.stringify(doc));
});

test('trophy tiles show a share only once the board has answered', () => {
  const s = castle();
  const id = F.ACHIEVEMENTS[0].id;
  s.ach[id] = new Date(2026, 2, 9, 12).getTime();
  const bare = Tr.achHTML(s, undefined);
  assert.ok(!bare.includes('<small>') && !bare.includes('of players'));
  assert.match(bare, /title="[^"]+ · 09\.03\.2026"/);
  const known = Tr.achHTML(s, { players: 8, ach: { have: { [id]: 2 } } });
  assert.match(known, /<small>25%<\/small>/);
  assert.match(known, / · 09\.03\.2026 · 25% of players"/);
  assert.match(bare, new RegExp('^<div class="achhead">.*1/' + F.ACHIEVEMENTS.length));
});

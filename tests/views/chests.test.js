// Chests in the page: the batch summary, the log line, the chip and the pick
// of the chest to open.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const C = require('../../web/views/chests.js');
const { fresh } = require('../support');

const deco = (id, r, dupe = false) => ({ k: 'deco', id, icon: 'star', name: id, r, n: dupe ? 2 : 1, dupe, shown: false });
const gear = (id, r, p, scrap) => ({ k: 'gear', name: id, icon: 'g-helm', r, p, ...(scrap == null ? {} : { scrap }) });
const chest = (r, items, why = 'found') => ({ type: 'chest', r, why, items });

test('seven chests: sums first, at most three gear cards, then new decorations, the rest counted', () => {
  const results = [
    chest(0, [{ k: 'gold', n: 100 }, deco('d1', 1), gear('g-common', 0, 5, 30)]),
    chest(1, [{ k: 'gold', n: 200, jackpot: 5 }, { k: 'repair', ids: ['wall'] }, deco('d2', 0)]),
    chest(2, [{ k: 'gold', n: 50 }, gear('g1', 2, 40), deco('d3', 3)]),
    chest(1, [{ k: 'repair', ids: ['wall', 'gate'] }, gear('g2', 3, 90), deco('d4', 1, true)]),
    chest(0, [gear('g3', 3, 80), deco('d5', 2)]),
    chest(3, [{ k: 'relic', id: 'r', name: 'Horn' }, gear('g4', 1, 60), deco('d6', 0)]),
    chest(0, [deco('d7', 0, true)], 'bought'),
  ];
  const res = C.summarise(results);
  assert.equal(res.r, 3);
  assert.equal(res.count, 7);
  assert.equal(res.why, 'mixed');
  const shown = res.items.map((it) => it.k + ':' + (it.name || it.n || it.ids));
  assert.deepEqual(shown, [
    'gold:380', 'repair:wall,gate', 'relic:Horn',
    'gear:g2', 'gear:g3', 'gear:g1',
    'deco:d3', 'deco:d5',
    'more:6',
  ]);
  assert.deepEqual(res.items[0], { k: 'gold', n: 380, jackpot: 5, jackpots: 1 }, 'scrapped gear adds its gold');
  assert.equal(res.items.at(-1).fresh, 3, 'of the six hidden, d1, d2 and d6 are new');
});

test('a batch of gifts only is a Midwinter batch; one gift among chests is mixed', () => {
  const gift = chest(0, [deco('c-yule', 1)], 'winter');
  assert.equal(C.summarise([gift, gift]).why, 'winter');
  assert.equal(C.summarise([gift, chest(2, [deco('x', 0)])]).why, 'mixed');
});

test('the log line names the chest, the count and every piece of loot', () => {
  const res = {
    r: 2, count: 3,
    items: [
      { k: 'gold', n: 12345, jackpot: 5 }, { k: 'repair', ids: ['wall'] }, { k: 'relic', name: 'Horn' },
      gear('Iron Helm', 1, 10, 40), { ...gear('Wolf Helm', 3, 90), up: true }, deco('Fox', 1), deco('Owl', 0, true),
      { k: 'part', icon: 'l-aegis', name: 'Dawn Half', have: 1, need: 2 }, { k: 'more', n: 4, fresh: 1 },
    ],
  };
  assert.equal(
    C.logLine(res),
    'Golden chest ×3 +12k{gold} ×5 {repair} {relic}Horn {g-helm}Iron Helm → +40{gold} {g-helm}Wolf Helm ▲ ' +
      '{star}Fox ✦ {star}Owl ×2 {l-aegis}Dawn Half 1/2 +4{chest}'
  );
  assert.equal(C.logLine({ r: 0, count: 1, name: 'Midwinter gift', items: [] }), 'Midwinter gift ');
});

test('the chip: best rarity, count, a fresh find, and the active minutes to the next chest', () => {
  const s = fresh();
  s.chest.queue = [];
  s.chest.mins = 3;
  const need = F.chestNeed(s);
  const empty = C.chipView(s, 1000, -Infinity);
  assert.equal(empty.cls, 'cchip r0 empty');
  assert.equal(empty.title, 'next chest in ' + Math.ceil(need - 3) + ' active min');
  s.chest.queue.push({ r: 1, why: 'found' }, { r: 3, why: 'found' });
  const two = C.chipView(s, 1000, 500);
  assert.equal(two.cls, 'cchip r3 got');
  assert.match(two.title, /^2 chests · click to open · next chest in \d+ active min$/);
  assert.match(two.html, /ic-ch-3.*<b>2<\/b>/);
  assert.equal(C.chipView(s, 1500, 500).cls, 'cchip r3', 'the bump lasts 900 ms');
  s.chest.mins = need + 5;
  assert.match(C.chipView(s, 0, -Infinity).title, /in 1 active min$/, 'never less than one minute');
});

test('one chest opens at its index or else the first of the highest rarity', () => {
  const q = [{ r: 1 }, { r: 3 }, { r: 0 }, { r: 3 }];
  const cases = [[undefined, 1], [-1, 1], [2, 2], [4, 1], [1.5, 1], ['2', 1], [0, 0]];
  for (const [at, want] of cases) assert.equal(C.pickChest(q, at), want, String(at));
});

test('new decorations delivered between two levels', () => {
  const per = F.CFG.decoWaves.map((_, w) => F.DECO.filter((d) => d.r >= 0 && !d.season && d.wave === w).length);
  assert.equal(C.delivered(0, 1), per[1]);
  assert.equal(C.delivered(0, 2), per[1] + per[2]);
  assert.equal(C.delivered(1, 1), 0);
});

test('the meadow uses only grass, flowers and the trodden patch', () => {
  const keys = new Set();
  for (let y = 0; y < 40; y++) for (let x = 0; x < 192; x++) keys.add(C.meadowKey(x, y));
  assert.ok(keys.has('gr2') && keys.has('e1'));
  for (const k of keys) assert.ok(['gr1', 'gr2', 'gr3', 'fl0', 'fl1', 'e1', 'e2'].includes(k), k);
  assert.equal(C.meadowKey(96, 33) === 'e1' || C.meadowKey(96, 33) === 'e2' || C.meadowKey(96, 33).startsWith('gr'), true);
});

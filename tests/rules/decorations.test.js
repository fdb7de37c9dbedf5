'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, JUNE } = require('../support');

test('the decoration tables', () => {
  assert.equal(F.DECO.length, 48);
  assert.deepEqual(F.SLOTS.map((x) => x.id), ['banner', 'roof', 'yard', 'pet', 'gate', 'clearing']);
  assert.deepEqual(F.DECO_START, { banner: 'b-red', roof: 'r-red', yard: 'y-well', pet: null, gate: null, clearing: null });
  assert.deepEqual(F.RARITY, ['Common', 'Uncommon', 'Rare', 'Epic', 'Legendary']);
  assert.equal(F.DECO_BY_ID['k-hay'].icon, 'c-wheat');
  assert.equal(F.DECO_BY_ID['c-crown'].king, true);
  assert.equal(F.DECO_BY_ID['c-yule'].season, 'winter');
  assert.equal(F.DECO.filter((d) => d.season).length, 4);
  const s = fresh(JUNE);
  assert.notEqual(s.deco, F.DECO_START, 'a new state shows a copy of the starting pieces');
});

test('addDeco: only a new piece of higher rarity than the shown one is shown', () => {
  const rows = [
    // [name, curios before, shown in banner, piece, shown after]
    ['new piece replaces a starting piece', {}, 'b-red', 'b-blue', 'b-blue'],
    ['new piece of equal rarity does not', { 'b-blue': 1 }, 'b-blue', 'b-green', 'b-blue'],
    ['new piece of higher rarity does', { 'b-blue': 1 }, 'b-blue', 'b-white', 'b-white'],
    ['new piece of lower rarity does not', { 'b-white': 1 }, 'b-white', 'b-blue', 'b-white'],
    ['a duplicate never does', { 'b-dragon': 1, 'b-blue': 1 }, 'b-blue', 'b-dragon', 'b-blue'],
  ];
  for (const [name, curios, shown, id, after] of rows) {
    const s = fresh(JUNE);
    s.curios = Object.assign({}, curios);
    s.deco.banner = shown;
    const placed = s.today.placed;
    const it = F.addDeco(s, F.DECO_BY_ID[id]);
    assert.equal(s.deco.banner, after, name);
    assert.equal(it.shown, after === id && shown !== id, name);
    assert.equal(it.dupe, !!curios[id], name);
    assert.equal(it.n, (curios[id] || 0) + 1, name);
    assert.equal(s.today.placed, placed, `${name}: automatic placement is not counted`);
  }
  const s = fresh(JUNE);
  const it = F.addDeco(s, F.DECO_BY_ID['p-dog']);
  assert.deepEqual(it, { k: 'deco', id: 'p-dog', icon: 'p-dog', name: 'Dog', slot: 'pet', r: 1, n: 1, dupe: false, shown: true });
  assert.equal(s.deco.pet, 'p-dog', 'an empty slot takes a new piece');
});

test('equip rules for each slot', () => {
  const rows = [
    // [slot, id, owned, ok, counts as a placement]
    ['banner', null, [], false, false],
    ['roof', null, [], false, false],
    ['yard', null, [], false, false],
    ['pet', null, [], true, false],
    ['gate', null, [], true, false],
    ['clearing', null, [], true, false],
    ['banner', 'b-blue', ['b-blue'], true, true],
    ['banner', 'b-blue', [], false, false], // not owned
    ['banner', 'b-red', [], true, false], // a starting piece is always available; already shown
    ['banner', 'r-slate', ['r-slate'], false, false], // another slot's piece
    ['roof', 'r-slate', ['r-slate'], true, true],
    ['yard', 'y-well', [], false, false], // shown already: no change counted, see below
    ['pet', 'p-goose', ['p-goose'], true, true],
    ['gate', 'g-torch', ['g-torch'], true, true],
    ['clearing', 'k-hay', ['k-hay'], true, true],
    ['pet', 'c-ginger', ['c-ginger'], true, true],
    ['hat', 'b-blue', ['b-blue'], false, false],
    ['__proto__', null, [], false, false],
    ['banner', '__proto__', [], false, false],
    ['banner', 'nope', [], false, false],
    ['banner', undefined, [], false, false],
    ['pet', 5, [], false, false],
  ];
  for (const [slot, id, ownedIds, ok, counted] of rows) {
    const s = fresh(JUNE);
    for (const x of ownedIds) s.curios[x] = 1;
    if (slot === 'yard' && id === 'y-well') {
      // showing the piece already shown succeeds and is no placement
      assert.equal(F.equip(s, 'yard', 'y-well'), true);
      assert.equal(s.today.placed, undefined);
      continue;
    }
    const before = json(s);
    assert.equal(F.equip(s, slot, id), ok, `${slot} ${id}`);
    if (!ok) {
      assert.equal(json(s), before, `${slot} ${id}: refusal changes nothing`);
      continue;
    }
    assert.equal(s.deco[slot], id);
    assert.equal(s.today.placed || 0, counted ? 1 : 0, `${slot} ${id}`);
  }
});

test('emptying an empty pet slot does not count, re-showing the starting piece does', () => {
  const s = fresh(JUNE);
  s.curios['b-blue'] = 1;
  assert.equal(F.equip(s, 'banner', 'b-blue'), true);
  assert.equal(F.equip(s, 'banner', 'b-red'), true);
  assert.equal(s.today.placed, 2);
  s.curios['p-cat'] = 1;
  F.equip(s, 'pet', 'p-cat');
  F.equip(s, 'pet', null);
  assert.equal(s.today.placed, 3);
  assert.equal(s.deco.pet, null);
});

test('trade: five duplicates of a rarity for a better chest', () => {
  const rows = [
    // [rarity traded, curios, chest rarity or null, curios after]
    [0, { 'b-blue': 6 }, 1, { 'b-blue': 1 }],
    [1, { 'b-white': 3, 'p-dog': 5 }, 2, { 'b-white': 2, 'p-dog': 1 }],
    [2, { 'y-fountain': 6 }, 3, { 'y-fountain': 1 }],
    [3, { 'r-gold': 2, 'y-golden': 3, 'p-stag': 3 }, 3, { 'r-gold': 1, 'y-golden': 1, 'p-stag': 1 }],
    [3, { 'r-gold': 3, 'y-golden': 3 }, null, null], // four duplicates
    [4, { 'b-dragon': 9 }, null, null], // legendary duplicates cannot be traded
    [3, { 'c-yule': 9 }, null, null], // Midwinter pieces are not duplicates to trade
    [-1, {}, null, null],
    [0.5, { 'b-blue': 9 }, null, null],
    ['0', { 'b-blue': 9 }, null, null],
    [NaN, { 'b-blue': 9 }, null, null],
    ['__proto__', { 'b-blue': 9 }, null, null],
  ];
  for (const [k, curios, r, after] of rows) {
    const s = fresh(JUNE);
    s.curios = Object.assign({}, curios);
    const before = json(s);
    const ev = [];
    const ok = F.trade(s, k, ev);
    assert.equal(ok, r !== null, `${k} ${JSON.stringify(curios)}`);
    if (r === null) {
      assert.equal(json(s), before);
      assert.deepEqual(ev, []);
      continue;
    }
    assert.deepEqual(s.curios, after);
    const c = s.chest.queue[s.chest.queue.length - 1];
    assert.equal(c.r, r);
    assert.equal(c.why, 'trade');
    assert.deepEqual(ev, [{ type: 'chestGot', r, why: 'trade' }]);
  }
});

test('trade takes duplicates from the most owned pieces first, ties in table order', () => {
  const s = fresh(JUNE);
  s.curios = { 'b-blue': 3, 'r-slate': 4, 'y-dummy': 3, 'p-goose': 2 };
  assert.equal(F.dupes(s, 0), 2 + 3 + 2 + 1);
  assert.equal(F.trade(s, 0), true);
  assert.deepEqual(s.curios, { 'b-blue': 1, 'r-slate': 1, 'y-dummy': 3, 'p-goose': 2 });
});

test('decoCount counts owned pieces of rarity 0 and up, Midwinter included', () => {
  const s = fresh(JUNE);
  s.curios = { 'b-blue': 3, 'c-crown': 1, 'p-dog': 1 };
  assert.equal(F.decoCount(s), 3);
  assert.equal(F.decoCount(fresh(JUNE)), 0);
});

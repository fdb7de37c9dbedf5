'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, rngWhere, drawsBetween, JUNE } = require('../support');

// A Fortress (full part chance) whose next number is a hit for any part chance.
function hitState() {
  const s = fresh(JUNE);
  s.tier = 3;
  s.rng = rngWhere((x) => x < 0.0015);
  return s;
}

test('the part tables', () => {
  assert.equal(F.PARTS.length, 15);
  const by = (src) => F.PARTS.filter((p) => p.from === src).length;
  assert.deepEqual([by('boss'), by('wave'), by('chest')], [4, 4, 7]);
  assert.deepEqual(F.PARTS[0], { id: 'stormfury:0', leg: 'stormfury', name: 'Left Shackle of the Wind Lord', from: 'boss' });
  assert.equal(F.PART_BY_ID['first-crown:2'].name, 'Crown Shard of Night');
});

test('part chance scales with the tier cap', () => {
  // [tier, source, chest rarity, chance]
  const rows = [
    [3, 'wave', undefined, 0.002], [2, 'wave', undefined, 0.0008], [1, 'boss', undefined, 0.025 * 0.16],
    [0, 'chest', 3, 0.025 * 0.064], [7, 'chest', 0, 0.0015],
  ];
  for (const [tier, src, cr, p] of rows) {
    for (const hit of [true, false]) {
      const s = fresh(JUNE);
      s.tier = tier;
      s.rng = rngWhere((v) => (hit ? v < p && v > p * 0.9 : v >= p && v < p * 1.1));
      const got = F.rollPart(s, src, cr);
      assert.equal(got !== null, hit, `tier ${tier} ${src} ${cr} hit ${hit}`);
    }
  }
});

test('rollPart returns null when every part of its source is owned or forged', () => {
  const rows = [
    ['all wave parts owned', { 'mountain-heart:1': 1, 'aegis:0': 1, 'windstriders:0': 1, 'windstriders:1': 1 }, []],
    ['wave legendaries forged', {}, ['mountain-heart', 'aegis', 'windstriders']],
    ['mixed', { 'mountain-heart:1': 1, 'windstriders:1': 1 }, ['aegis', 'windstriders']],
  ];
  for (const [name, parts, legends] of rows) {
    const s = hitState();
    s.hero.parts = Object.assign({}, parts);
    s.hero.legends = legends.slice();
    const before = s.rng;
    const heroBefore = json(s.hero);
    assert.equal(F.rollPart(s, 'wave'), null, name);
    assert.equal(drawsBetween(before, s.rng), 1, `${name}: only the chance draw`);
    assert.equal(json(s.hero), heroBefore, name);
  }
  const s = hitState();
  const got = F.rollPart(s, 'wave');
  assert.equal(got.k, 'part');
  assert.equal(F.PART_BY_ID[got.id].from, 'wave');
  assert.equal(s.hero.parts[got.id], 1);
  assert.equal(got.r, 4);
  assert.equal(got.icon, 'l-' + got.leg);
  assert.equal(got.have, 1);
  assert.equal(got.need, F.LEGEND_BY_ID[got.leg].parts.length);
});

test('a started legendary is favoured by the part pity', () => {
  let started = 0;
  const n = 2000;
  for (let i = 0; i < n; i++) {
    const s = hitState();
    s.rng = rngWhere((x) => x < 0.0015, s.rng + 1 + i * 7919);
    s.hero.parts = { 'first-crown:0': 1 };
    const got = F.rollPart(s, 'chest', 3);
    if (got.leg === 'first-crown') started += 1;
  }
  // 0.5 + 0.5 × 2/6 ≈ 0.67 of chest finds complete the started crown
  assert.ok(started / n > 0.6 && started / n < 0.74, `share ${started / n}`);
});

test('legendState and forgeLegend', () => {
  const s = fresh(JUNE);
  s.gold = 1e6;
  assert.deepEqual(F.legendState(s, 'aegis'), { have: 0, need: 2, forged: false, cost: null });
  s.hero.parts = { 'aegis:0': 1, 'aegis:1': 1 };
  assert.equal(F.legendState(s, 'aegis').cost, null, 'no forge');
  assert.equal(F.forgeLegend(s, 'aegis'), null);
  s.buildings.forge.lvl = 1;
  s.buildings.forge.cond = 2;
  s.tier = 1;
  assert.deepEqual(F.legendState(s, 'aegis'), { have: 2, need: 2, forged: false, cost: 40000 });
  s.gold = 39999;
  const before = json(s);
  assert.equal(F.forgeLegend(s, 'aegis'), null, 'gold short');
  assert.equal(json(s), before);
  s.gold = 40000;
  const it = F.forgeLegend(s, 'aegis');
  assert.deepEqual(it, { slot: 'shield', r: 4, lv: F.gearBase(s), q: 1.1, leg: 'aegis' });
  assert.equal(s.gold, 0);
  assert.deepEqual(s.hero.parts, {});
  assert.deepEqual(s.hero.legends, ['aegis']);
  assert.deepEqual(F.legendState(s, 'aegis'), { have: 2, need: 2, forged: true, cost: null });
  assert.equal(F.legendState(s, 'nope'), null);
});

test('a scrapped legendary can be found part by part and forged again', () => {
  const s = hitState();
  s.buildings.forge.lvl = 1;
  s.gold = 1e7;
  s.hero.parts = { 'aegis:0': 1, 'aegis:1': 1 };
  F.forgeLegend(s, 'aegis');
  assert.equal(F.scrapGear(s, s.hero.bag.length - 1), 2500 * 4);
  assert.deepEqual(s.hero.legends, []);
  // The Aegis's wave half is a candidate again: with every other wave part owned it must come.
  s.hero.parts = { 'mountain-heart:1': 1, 'windstriders:0': 1, 'windstriders:1': 1 };
  s.rng = rngWhere((x) => x < 0.002);
  const part = F.rollPart(s, 'wave');
  assert.equal(part.id, 'aegis:0');
  s.hero.parts['aegis:1'] = 1;
  assert.equal(F.legendState(s, 'aegis').have, 2);
  assert.ok(F.forgeLegend(s, 'aegis'));
  assert.deepEqual(s.hero.legends, ['aegis']);
});

test('a forged legendary is not a part candidate while it is kept', () => {
  const s = hitState();
  s.hero.legends = ['stormfury', 'emberfall'];
  s.hero.parts = { 'mountain-heart:0': 1 };
  s.rng = rngWhere((x) => x < 0.025);
  assert.equal(F.rollPart(s, 'boss'), null, 'stormfury and emberfall forged, the heartstone owned');
});

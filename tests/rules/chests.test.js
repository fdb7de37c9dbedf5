'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, near, rngWhere, drawsBetween, JUNE } = require('../support');

const CHEST_RELICS = ['lucky-horseshoe', 'magpie-feather', 'jesters-dice'];

test('chestNeed with and without chest relics', () => {
  const rows = [
    // [timed chests earned today, chest relics, need]
    [0, [], 45],
    [5, [], 45],
    [6, [], 135],
    [9, [], 135],
    [0, ['lucky-horseshoe'], 45 / 1.1],
    [0, CHEST_RELICS, 45 / 1.35],
    [6, CHEST_RELICS, 135 / 1.35],
  ];
  for (const [earned, relics, need] of rows) {
    const s = fresh(JUNE);
    s.today.earned = earned;
    s.relics = relics.slice();
    assert.ok(near(F.chestNeed(s), need), `${earned} earned, ${relics.length} relics`);
  }
});

test('timed chests: a minute counts once it has 10 raw actions, and only once', () => {
  const s = fresh(JUNE);
  const t0 = JUNE - (JUNE % 60000) + 60000; // the start of a clock minute
  s.lastInput = t0;
  F.input(s, { keys: 9 }, t0 + 1000);
  assert.equal(s.chest.mins, 0, '9 raw actions do not count');
  F.input(s, { keys: 1 }, t0 + 2000);
  assert.equal(s.chest.mins, 1);
  assert.equal(s.minute.active, true);
  F.input(s, { keys: 40 }, t0 + 4000);
  F.input(s, { keys: 40 }, t0 + 6000);
  assert.equal(s.chest.mins, 1, 'the minute counted once');
  F.input(s, { keys: 10 }, t0 + 61000);
  assert.equal(s.chest.mins, 2, 'the next minute counts again');
});

test('the 45th active minute earns a found chest; after six a day it takes 135', () => {
  const rows = [
    // [earned today, relics, minutes already counted, chest?]
    [0, [], 43, false],
    [0, [], 44, true],
    [6, [], 133, false],
    [6, [], 134, true],
    [0, CHEST_RELICS, 32, false], // 33 < 33.33
    [0, CHEST_RELICS, 33, true], // the 34th active minute
  ];
  for (const [earned, relics, mins, chest] of rows) {
    const s = fresh(JUNE);
    s.today.earned = earned;
    s.relics = relics.slice();
    s.chest.mins = mins;
    s.minute = { key: 5, raw: 10 };
    const queued = s.chest.queue.length;
    const ev = [];
    F.chests(s, ev);
    assert.equal(s.chest.queue.length - queued, chest ? 1 : 0, `${earned}/${mins}`);
    if (chest) {
      assert.equal(s.chest.mins, 0);
      assert.equal(s.today.earned, earned + 1);
      assert.equal(ev[0].type, 'chestGot');
      assert.equal(ev[0].why, 'found');
    } else {
      assert.equal(s.chest.mins, mins + 1);
    }
  }
});

test('after midnight the need falls back to 45 and the counted minutes are kept', () => {
  const s = fresh(JUNE);
  s.today.earned = 6;
  s.chest.mins = 100;
  F.input(s, {}, JUNE + 86400000);
  assert.equal(s.today.earned, 0);
  assert.equal(s.chest.mins, 100);
  assert.equal(F.chestNeed(s), 45);
});

test('earnChest fixes rarity, gold value and level when earned', () => {
  const s = fresh(JUNE);
  s.tier = 2;
  s.buildings.market.lvl = 5;
  s.troops = { militia: 8 };
  const ev = [];
  F.earnChest(s, ev, 'winter', 2);
  F.earnChest(s, ev, 'loot', 0);
  const [w, l] = s.chest.queue.slice(-2);
  assert.deepEqual(w, { r: 2, why: 'winter', g: 1.5 * 0.5 * 3, lv: 2 });
  assert.deepEqual(l, { r: 0, why: 'loot', g: 1.5 * 3, lv: 2 });
  assert.deepEqual(ev, [{ type: 'chestGot', r: 2, why: 'winter' }, { type: 'chestGot', r: 0, why: 'loot' }]);
  // drawn rarity: boss odds 0.2, 0.45, 0.3, 0.05
  const rows = [[0.1, 0], [0.3, 1], [0.7, 2], [0.96, 3]];
  for (const [x, r] of rows) {
    const t = fresh(JUNE);
    t.rng = rngWhere((v) => Math.abs(v - x) < 0.01);
    F.earnChest(t, [], 'boss');
    assert.equal(t.chest.queue[t.chest.queue.length - 1].r, r, `x ${x}`);
  }
});

// An independent walk of the draws of opening a boss chest at the Palisade with
// a damaged wall, no relics and no set pieces, for a seed whose part roll misses.
function predictBossChest(rng, c) {
  const p = { rng };
  const rand = () => F.rand(p);
  const items = [];
  if (rand() < 0.9) items.push({ k: 'repair', ids: ['wall'] });
  for (let i = 0; i < F.CFG.chestRolls[c.r]; i++) {
    const jackpot = rand() < 0.03;
    const u = rand();
    const n = Math.round(280 * c.g * F.CFG.chestMult[c.r] * (0.75 + 0.5 * u) * (jackpot ? 10 : 1));
    items.push(jackpot ? { k: 'gold', n, jackpot: 10 } : { k: 'gold', n });
  }
  if (rand() < F.CFG.chestRelic[c.r]) {
    const r = F.RELICS[Math.floor(rand() * 24)];
    items.push({ k: 'relic', id: r.id, name: r.name });
  }
  let gear = null;
  if (rand() < F.CFG.gearChest[c.r]) {
    const odds = F.CFG.gearOdds.chest[c.r];
    let x = rand();
    let r = 0;
    while (r < 3 && x >= odds[r]) x -= odds[r++];
    if (r > 1 && !(rand() < Math.pow(0.4, r - 1))) r = 1;
    const q = Math.round((0.85 + 0.3 * rand()) * 1000) / 1000;
    if (r === 3) {
      const set = F.SETS[Math.floor(rand() * 3)];
      gear = { slot: set.slots[Math.floor(rand() * 4)], r, lv: c.lv, q, set: set.id };
    } else {
      gear = { slot: F.GEAR[Math.floor(rand() * 6)].slot, r, lv: c.lv, q };
    }
    items.push({ gear });
  }
  if (rand() < F.CFG.partOdds.chest[c.r] * Math.pow(0.4, 3)) return null;
  const w = F.CFG.decoOdds[c.r].slice();
  const up = w[1] + w[2] + w[3] + w[4];
  w[0] = 1 - up;
  let x = rand();
  let k = 0;
  while (k < 4 && x >= w[k]) x -= w[k++];
  let pool = [];
  for (let j = k; j >= 0 && !pool.length; j--) pool = F.DECO.filter((d) => d.r === j && !d.season && d.wave === 0);
  const d = pool[Math.floor(rand() * pool.length)];
  items.push({ deco: d.id });
  return { items, rng: p.rng, gear };
}

test('openChest: the draws of one boss chest, in order and in number', () => {
  const c = { r: 2, why: 'boss', g: 1.5, lv: 2 };
  const seen = { repair: 0, miss: 0, jackpot: 0, relic: 0, epic: 0 };
  let checked = 0;
  for (let seed = 1; seed <= 400; seed++) {
    const s = fresh(JUNE);
    s.buildings.wall = { lvl: 2, cond: 1, repair: 80 };
    s.chest.queue = [{ r: 0, why: 'found', g: 1, lv: 1 }, Object.assign({}, c)];
    s.rng = seed;
    const want = predictBossChest(seed, c);
    if (!want) continue;
    checked += 1;
    const res = F.openChest(s, 1);
    assert.equal(res.type, 'chest');
    assert.equal(res.r, 2);
    assert.equal(res.why, 'boss');
    assert.equal(s.rng, want.rng, `seed ${seed}: number of draws`);
    const got = res.items.map((it) => (it.k === 'gear' ? { gear: it.it } : it.k === 'deco' ? { deco: it.id } : it));
    assert.deepEqual(got, want.items, `seed ${seed}`);
    assert.deepEqual(s.chest.queue, [{ r: 0, why: 'found', g: 1, lv: 1 }], 'only that chest left the queue');
    assert.equal(s.today.chests, 1);
    assert.equal(s.totals.chests, 1);
    const gold = want.items.filter((it) => it.k === 'gold').reduce((a, it) => a + it.n, 0);
    assert.equal(s.gold, gold);
    const repaired = want.items[0].k === 'repair';
    assert.deepEqual(s.buildings.wall, repaired ? { lvl: 2, cond: 0, repair: 0 } : { lvl: 2, cond: 1, repair: 80 });
    assert.equal(s.totals.repaired, 0, 'a chest repair is not counted');
    if (repaired) seen.repair += 1;
    else seen.miss += 1;
    if (want.items.some((it) => it.jackpot)) seen.jackpot += 1;
    if (want.items.some((it) => it.k === 'relic')) seen.relic += 1;
    if (want.gear && want.gear.r === 3) seen.epic += 1;
  }
  assert.ok(checked > 390);
  for (const key of Object.keys(seen)) assert.ok(seen[key] > 0, `covered ${key}`);
});

test('openChest: one fixed chest, its items and its 16 draws', () => {
  const s = fresh(JUNE);
  s.buildings.wall = { lvl: 2, cond: 1, repair: 80 };
  s.chest.queue = [{ r: 2, why: 'boss', g: 1.5, lv: 2 }];
  s.rng = 3;
  const res = F.openChest(s);
  // repair 1, three gold rolls 6, relic 1, gear chance 1, rarity 1, tier cap 1,
  // quality 1, slot 1, part 1, decoration rarity and pick 2
  assert.equal(drawsBetween(3, s.rng), 16);
  assert.deepEqual(res, {
    type: 'chest', r: 2, why: 'boss',
    items: [
      { k: 'repair', ids: ['wall'] },
      { k: 'gold', n: 370 },
      { k: 'gold', n: 428 },
      { k: 'gold', n: 375 },
      {
        k: 'gear', it: { slot: 'boots', r: 2, lv: 2, q: 0.875 }, name: 'Steel Sabatons', icon: 'g-boots',
        slot: 'boots', r: 2, p: 2 * 0.85 * 0.875, up: true,
      },
      { k: 'deco', id: 'y-fountain', icon: 'y-fountain', name: 'Fountain', slot: 'yard', r: 2, n: 1, dupe: false, shown: true },
    ],
  });
  assert.equal(s.gold, 370 + 428 + 375);
  assert.deepEqual(s.hero.bag, [{ slot: 'boots', r: 2, lv: 2, q: 0.875 }]);
  assert.equal(s.deco.yard, 'y-fountain');
  assert.deepEqual(s.curios, { 'y-fountain': 1 });
});

test('opening with no chest at the index refuses and changes nothing', () => {
  for (const i of [1, -1, 0.5, NaN, '0', '__proto__', null, undefined, Infinity]) {
    const s = fresh(JUNE);
    const before = json(s);
    const res = F.openChest(s, i);
    if (i === undefined) {
      assert.ok(res, 'the default opens the first chest');
      continue;
    }
    assert.equal(res, null, String(i));
    assert.equal(json(s), before, String(i));
  }
  const s = fresh(JUNE);
  s.chest.queue = [];
  const before = json(s);
  assert.equal(F.openChest(s), null);
  assert.equal(json(s), before);
});

test('a bought chest yields one decoration (and its repair), never gold', () => {
  let repaired = 0;
  for (let seed = 1; seed <= 100; seed++) {
    const s = fresh(JUNE);
    s.gold = 2500;
    assert.equal(F.buyChest(s), true);
    s.chest.queue.shift(); // the gift chest
    s.buildings.market = { lvl: 1, cond: 2, repair: 50 };
    s.rng = seed;
    const res = F.openChest(s, 0);
    const kinds = res.items.map((it) => it.k);
    assert.equal(s.gold, 0, 'no gold');
    assert.equal(kinds.filter((k) => k === 'deco').length, 1);
    assert.ok(kinds.every((k) => k === 'deco' || k === 'repair'), kinds.join());
    if (kinds.includes('repair')) repaired += 1;
    assert.equal(res.why, 'bought');
    assert.equal(res.r, 1);
  }
  assert.ok(repaired > 80 && repaired < 100, 'the repair draw still applies');
});

test('deliveries: thresholds 15, 40, 80, 130, and decoNext', () => {
  const rows = [
    [0, 0, { left: 15, pieces: 9 }], [14, 0, { left: 1, pieces: 9 }], [15, 1, { left: 25, pieces: 10 }],
    [39, 1, { left: 1, pieces: 10 }], [40, 2, { left: 40, pieces: 8 }], [80, 3, { left: 50, pieces: 5 }],
    [129, 3, { left: 1, pieces: 5 }], [130, 4, null], [1000, 4, null],
  ];
  for (const [opened, wave, next] of rows) {
    const s = fresh(JUNE);
    s.totals.chests = opened;
    assert.equal(F.decoWave(s), wave, `${opened}`);
    assert.deepEqual(F.decoNext(s), next, `${opened}`);
  }
  const per = [0, 1, 2, 3, 4].map((w) => F.DECO.filter((d) => d.r >= 0 && !d.season && d.wave === w).length);
  assert.deepEqual(per, [9, 9, 10, 8, 5]);
});

test('the 15th chest opened already draws from delivery 1', () => {
  const fromOne = (opened) => {
    let n = 0;
    for (let seed = 1; seed <= 300; seed++) {
      const s = fresh(JUNE);
      s.totals.chests = opened;
      s.chest.queue = [{ r: 0, why: 'bought', g: 1, lv: 1 }];
      s.rng = seed;
      const d = F.openChest(s).items.find((it) => it.k === 'deco');
      if (F.DECO_BY_ID[d.id].wave > 0) n += 1;
      assert.ok(F.DECO_BY_ID[d.id].wave <= (opened >= 14 ? 1 : 0));
    }
    return n;
  };
  assert.equal(fromOne(13), 0, 'the 14th chest draws from delivery 0 only');
  assert.ok(fromOne(14) > 50, 'the 15th chest draws from delivery 1');
});

test('a Legendary draw with nothing delivered yields a Rare piece', () => {
  const s = fresh(JUNE);
  // Royal weights: 0, 0.3, 0.42, 0.22, 0.06; a draw above 0.95 is Legendary.
  s.rng = rngWhere((x) => x > 0.95);
  const it = F.giveDeco(s, 3);
  assert.equal(it.r, 2);
  assert.equal(it.id, 'y-fountain', 'the only Rare piece of delivery 0');
  for (let seed = 1; seed <= 300; seed++) {
    const t = fresh(JUNE);
    t.rng = seed;
    assert.ok(F.giveDeco(t, 3).r <= 2);
  }
});

test('giveDeco: luck raises the weights above Common and an owned pick is drawn again once', () => {
  // Wooden weights 0.85, 0.14, 0.01 with luck 0.25: up = 0.1875, Common 0.8125.
  const s = fresh(JUNE);
  s.relics = ['silver-key', 'moat-pearl', 'first-key'];
  s.rng = rngWhere((x) => x > 0.82 && x < 0.845);
  assert.equal(F.giveDeco(s, 0).r, 1);
  const t = fresh(JUNE);
  t.rng = rngWhere((x) => x > 0.82 && x < 0.845);
  assert.equal(F.giveDeco(t, 0).r, 0, 'without luck the same draw is Common');

  // All six Common pieces owned: the second pick is kept whatever it is.
  const u = fresh(JUNE);
  for (const d of F.DECO.filter((x) => x.r === 0 && x.wave === 0)) u.curios[d.id] = 1;
  const before = u.rng;
  F.giveDeco(u, 0);
  assert.equal(drawsBetween(before, u.rng), 3);
  const v = fresh(JUNE);
  const b2 = v.rng;
  F.giveDeco(v, 0);
  assert.equal(drawsBetween(b2, v.rng), 2);
});

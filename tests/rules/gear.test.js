'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, item, near, rngWhere, drawsBetween, JUNE } = require('../support');

const withTier = (tier) => {
  const s = fresh(JUNE);
  s.tier = tier;
  return s;
};

test('gear power by rarity and tier cap', () => {
  // [tier, rarity, capped power of lv 10 q 1, capped?]
  const rows = [
    [0, 0, 7, false], [0, 1, 8.5, false], [0, 2, 8.5, true], [0, 3, 8.5, true], [0, 4, 8.5, true],
    [1, 2, 10, false], [1, 3, 10, true], [1, 4, 10, true],
    [2, 3, 12, false], [2, 4, 12, true],
    [3, 3, 12, false], [3, 4, 15, false], [7, 4, 15, false],
  ];
  for (const [tier, r, p, capped] of rows) {
    const s = withTier(tier);
    const it = item('weapon', r, 10);
    assert.ok(near(F.gearPower(it, s), p), `tier ${tier} rarity ${r}`);
    assert.equal(F.gearCapped(s, it), capped, `capped tier ${tier} rarity ${r}`);
    assert.ok(near(F.gearPower(it), 10 * F.CFG.gearMult[r]), 'full power without a state');
  }
  assert.ok(near(F.gearPower(item('helm', 0, 10, 1.1), withTier(0)), 7.7), 'quality multiplies');
  assert.deepEqual([0, 1, 2, 3, 5].map((t) => F.gearTop(withTier(t))), [0.85, 1, 1.2, 1.5, 1.5]);
});

test('set bonuses count uncapped with two and four worn pieces', () => {
  const rows = [
    // [pieces worn, heroPow, troopPow]
    [1, 0, 0],
    [2, 0.1, 0],
    [3, 0.1, 0],
    [4, 0.1, 0.25],
  ];
  const slots = ['helm', 'armor', 'shield', 'boots'];
  for (const [n, heroPow, troopPow] of rows) {
    const s = withTier(0);
    s.hero.eq.weapon = null;
    s.hero.eq.armor = null;
    for (const slot of slots.slice(0, n)) s.hero.eq[slot] = item(slot, 3, 10, 1, { set: 'wolf' });
    assert.equal(F.setCount(s, 'wolf'), n);
    assert.ok(near(F.gearFx(s, 'heroPow'), heroPow), `heroPow with ${n}`);
    assert.ok(near(F.gearFx(s, 'troopPow'), troopPow), `troopPow with ${n}`);
    // Epic pieces count 0.85 each at the Palisade; the set bonus on top.
    assert.ok(near(F.heroRaw(s), n * 8.5 * (1 + heroPow)), `hero power with ${n}`);
  }
  const s = withTier(0);
  s.hero.bag.push(item('helm', 3, 10, 1, { set: 'wolf' }), item('armor', 3, 10, 1, { set: 'wolf' }));
  assert.equal(F.setCount(s, 'wolf'), 0, 'bagged pieces do not count for bonuses');
  assert.equal(F.gearFx(s, 'heroPow'), 0);
});

test('legendary bonuses of worn pieces are summed', () => {
  const s = withTier(0);
  s.hero.eq.weapon = item('weapon', 4, 1, 1.1, { leg: 'emberfall' });
  s.hero.eq.amulet = item('amulet', 4, 1, 1.1, { leg: 'star-fortune' });
  assert.ok(near(F.gearFx(s, 'bossPow'), 0.4));
  assert.ok(near(F.gearFx(s, 'bossLoot'), 0.5));
  assert.ok(near(F.gearFx(s, 'jackpot'), 2));
  assert.equal(F.gearFx(s, 'heroPow'), 0);
});

test('bonuses follow the worn pieces as they change on one state', () => {
  const s = withTier(0);
  const wolf = (slot) => item(slot, 3, 10, 1, { set: 'wolf' });
  // [change, heroPow, troopPow, bossPow]
  const steps = [
    [() => {}, 0, 0, 0],
    [(eq) => { eq.helm = wolf('helm'); eq.armor = wolf('armor'); }, 0.1, 0, 0],
    [(eq) => { eq.shield = wolf('shield'); eq.boots = wolf('boots'); }, 0.1, 0.25, 0],
    [(eq) => { eq.boots.set = undefined; }, 0.1, 0, 0],
    [(eq) => { eq.boots = wolf('boots'); }, 0.1, 0.25, 0],
    [(eq) => { eq.weapon = item('weapon', 4, 1, 1.1, { leg: 'emberfall' }); }, 0.1, 0.25, 0.4],
    [(eq) => { eq.weapon.leg = undefined; }, 0.1, 0.25, 0],
    [(eq) => { eq.helm = null; eq.armor = null; }, 0.1, 0, 0],
    [(eq) => { eq.shield = null; }, 0, 0, 0],
    [() => { s.hero.eq = { weapon: wolf('weapon'), helm: wolf('helm'), armor: wolf('armor'), shield: wolf('shield') }; }, 0.1, 0.25, 0],
  ];
  steps.forEach(([change, heroPow, troopPow, bossPow], i) => {
    change(s.hero.eq);
    assert.ok(near(F.gearFx(s, 'heroPow'), heroPow), `heroPow after step ${i}`);
    assert.ok(near(F.gearFx(s, 'troopPow'), troopPow), `troopPow after step ${i}`);
    assert.ok(near(F.gearFx(s, 'bossPow'), bossPow), `bossPow after step ${i}`);
  });
});

test('gear names and icons', () => {
  const rows = [
    [item('weapon', 0, 1), 'Rusty Sword', 'g-weapon'],
    [item('armor', 2, 1), 'Plate Armour', 'g-armor'],
    [item('armor', 3, 1, 1, { set: 'wolf' }), 'Wolfguard Hauberk', 'g-armor'],
    [item('amulet', 3, 1, 1, { set: 'fortune' }), "Fortune's Favour Talisman", 'g-amulet'],
    [item('weapon', 4, 1, 1.1, { leg: 'stormfury' }), 'Stormfury, Blade of the Wind Lord', 'l-stormfury'],
  ];
  for (const [it, name, icon] of rows) {
    assert.equal(F.gearName(it), name);
    assert.equal(F.gearIcon(it), icon);
  }
});

test('scrap gold per rarity and tier', () => {
  const rows = [
    [0, [60, 120, 250, 1000, 2500]],
    [2, [180, 360, 750, 3000, 7500]],
  ];
  for (const [tier, golds] of rows) {
    const s = withTier(tier);
    golds.forEach((g, r) => assert.equal(F.scrapGold(s, item('boots', r, 1)), g, `tier ${tier} rarity ${r}`));
  }
  const s = withTier(0);
  s.buildings.market.lvl = 5; // gold per key 1.5
  assert.equal(F.scrapGold(s, item('boots', 1, 1)), 180);
});

// gearBase is 44 × 1.5 / 6 = 11 with 44 militia.
function forgeState() {
  const s = withTier(0);
  s.troops = { militia: 44 };
  s.buildings.forge.lvl = 1;
  s.gold = 1e6;
  return s;
}

test('reforge cost and its refusals', () => {
  assert.equal(F.gearBase(forgeState()), 11);
  const rows = [
    // [name, setup, ref, cost]
    ['epic in bag at 10', (s) => s.hero.bag.push(item('helm', 3, 10, 1, { set: 'wolf' })), 0, 4000],
    ['legendary in bag at 10', (s) => s.hero.bag.push(item('weapon', 4, 10, 1.1, { leg: 'aegis' })), 0, 8000],
    ['worn epic', (s) => { s.hero.eq.helm = item('helm', 3, 10, 1, { set: 'wolf' }); }, 'helm', 4000],
    ['epic at tier 1', (s) => { s.tier = 1; s.hero.bag.push(item('helm', 3, 10, 1, { set: 'wolf' })); }, 0, 8000],
    ['epic just above 1/1.1 of the base', (s) => s.hero.bag.push(item('helm', 3, 10.001, 1, { set: 'wolf' })), 0, null],
    ['common', (s) => s.hero.bag.push(item('helm', 0, 5)), 0, null],
    ['uncommon', (s) => s.hero.bag.push(item('helm', 1, 5)), 0, null],
    ['rare', (s) => s.hero.bag.push(item('helm', 2, 5)), 0, null],
    ['no forge', (s) => { s.buildings.forge.lvl = 0; s.hero.bag.push(item('helm', 3, 5, 1, { set: 'wolf' })); }, 0, null],
    ['damaged forge still counts', (s) => { s.buildings.forge.cond = 2; s.hero.bag.push(item('helm', 3, 5, 1, { set: 'wolf' })); }, 0, 4000],
    ['empty slot', () => {}, 'helm', null],
    ['no such bag index', () => {}, 0, null],
    ['unknown slot', () => {}, 'hat', null],
    ['prototype key', () => {}, '__proto__', null],
    ['fractional index', (s) => s.hero.bag.push(item('helm', 3, 5, 1, { set: 'wolf' })), 0.5, null],
    ['negative index', (s) => s.hero.bag.push(item('helm', 3, 5, 1, { set: 'wolf' })), -1, null],
    ['NaN index', (s) => s.hero.bag.push(item('helm', 3, 5, 1, { set: 'wolf' })), NaN, null],
  ];
  for (const [name, setup, ref, cost] of rows) {
    const s = forgeState();
    setup(s);
    assert.equal(F.reforgeCost(s, ref), cost, name);
    const before = json(s);
    const it = typeof ref === 'string' ? s.hero.eq[ref] : s.hero.bag[ref];
    const ok = F.reforge(s, ref);
    assert.equal(ok, cost !== null, name);
    if (cost === null) {
      assert.equal(json(s), before, `${name}: refusal changes nothing`);
    } else {
      assert.equal(s.gold, 1e6 - cost, name);
      assert.equal(it.lv, 11, `${name}: level set to the gear base`);
      assert.equal(it.q, JSON.parse(before).hero[typeof ref === 'string' ? 'eq' : 'bag'][ref].q, 'quality kept');
    }
  }
});

test('reforge is refused while gold is short', () => {
  const s = forgeState();
  s.gold = 3999;
  s.hero.bag.push(item('helm', 3, 10, 1, { set: 'wolf' }));
  const before = json(s);
  assert.equal(F.reforge(s, 0), false);
  assert.equal(json(s), before);
  s.gold = 4000;
  assert.equal(F.reforge(s, 0), true);
  assert.equal(s.gold, 0);
  assert.equal(s.hero.bag[0].set, 'wolf');
});

test('equipBest prefers the higher rarity on equal capped power', () => {
  for (const order of [[1, 2], [2, 1]]) {
    const s = withTier(0);
    s.hero.eq.weapon = item('weapon', 0, 1);
    for (const r of order) s.hero.bag.push(item('weapon', r, 10));
    assert.equal(F.gearPower(s.hero.bag[0], s), F.gearPower(s.hero.bag[1], s), 'equal capped power');
    assert.equal(F.equipBest(s), 1);
    assert.equal(s.hero.eq.weapon.r, 2, `bag order ${order}`);
    assert.equal(s.hero.bag.length, 2, 'the worn piece went to the bag');
  }
});

test('equipBest: one piece per slot, only when better, worn piece takes the bag place', () => {
  const s = withTier(0);
  s.hero.eq.weapon = item('weapon', 1, 10);
  s.hero.bag.push(item('weapon', 0, 10), item('helm', 0, 2), item('boots', 1, 3), item('boots', 1, 4));
  assert.equal(F.equipBest(s), 2);
  assert.equal(s.hero.eq.weapon.r, 1, 'a weaker bag piece stays');
  assert.equal(s.hero.eq.helm.lv, 2);
  assert.equal(s.hero.eq.boots.lv, 4);
  assert.deepEqual(s.hero.bag.map((it) => [it.slot, it.lv]), [['weapon', 10], ['boots', 3]]);
  assert.equal(F.equipBest(s), 0, 'nothing left to put on');
});

test('equipGear swaps with the worn piece at the same index or empties the bag place', () => {
  const s = withTier(0);
  const worn = s.hero.eq.weapon;
  const a = item('weapon', 2, 1);
  const b = item('helm', 2, 1);
  const c = item('boots', 2, 1);
  s.hero.bag.push(a, b, c);
  assert.equal(F.equipGear(s, 0), true);
  assert.equal(s.hero.eq.weapon, a);
  assert.equal(s.hero.bag[0], worn);
  assert.equal(F.equipGear(s, 1), true);
  assert.equal(s.hero.eq.helm, b);
  assert.deepEqual(s.hero.bag, [worn, c]);
});

test('a weaker common find is scrapped at once, a weaker epic goes into the bag', () => {
  const s = withTier(0);
  s.hero.eq.helm = item('helm', 2, 10);
  const common = F.gainGear(s, item('helm', 0, 1));
  assert.equal(common.up, false);
  assert.equal(common.scrap, 60);
  assert.equal(s.gold, 60);
  assert.equal(s.hero.bag.length, 0);

  const epic = F.gainGear(s, item('helm', 3, 1, 1, { set: 'wolf' }));
  assert.equal(epic.up, false);
  assert.equal(epic.scrap, undefined);
  assert.equal(epic.set, 'Wolfguard');
  assert.equal(s.hero.bag.length, 1);
  assert.equal(s.gold, 60);

  const better = F.gainGear(s, item('helm', 0, 50));
  assert.equal(better.up, true);
  assert.equal(better.scrap, undefined);
  assert.equal(s.hero.bag.length, 2, 'a better common find is kept');
  assert.ok(near(better.p, 35));
  assert.equal(better.k, 'gear');
  assert.equal(better.name, 'Leather Cap');
});

function fullBag(s, lvs) {
  lvs.forEach((lv, tag) => s.hero.bag.push(item('boots', 3, lv, 1, { set: 'fortune', tag })));
}

test('a find into a full bag scraps exactly one non-legendary piece', () => {
  const rows = [
    // [name, bag levels, find level, expected bag levels, find scrapped]
    ['weakest bag piece goes, the first of equals', [5, 3, 7, 3, ...Array(12).fill(9)], 8, [5, 7, 3, ...Array(12).fill(9), 8], false],
    ['the find itself goes', Array(16).fill(9), 2, Array(16).fill(9), true],
  ];
  for (const [name, lvs, findLv, after, findGone] of rows) {
    const s = withTier(3);
    fullBag(s, lvs);
    const gold = s.gold;
    const got = F.gainGear(s, item('boots', 3, findLv, 1, { set: 'fortune' }));
    assert.deepEqual(s.hero.bag.map((it) => it.lv), after, name);
    if (!findGone) assert.ok(s.hero.bag.some((it) => it.tag === 3) && !s.hero.bag.some((it) => it.tag === 1), 'first of equals');
    assert.equal(s.hero.bag.length, 16, name);
    assert.equal(s.gold - gold, 1000 * 4, `${name}: one epic scrapped at tier 3`);
    assert.equal(got.scrap !== undefined, findGone, name);
  }
});

test('a full bag never scraps legendaries; the find goes when only legendaries remain', () => {
  const s = withTier(3);
  for (let i = 0; i < 16; i++) s.hero.bag.push(item('weapon', 4, 1, 1.1, { leg: 'stormfury' }));
  const got = F.gainGear(s, item('boots', 3, 100, 1, { set: 'fortune' }));
  assert.equal(got.scrap, 4000);
  assert.equal(s.hero.bag.length, 16);
  assert.ok(s.hero.bag.every((it) => it.leg));
});

test('forging into a full bag leaves 17, the next bagged find leaves 17 again', () => {
  const s = withTier(0);
  s.buildings.forge.lvl = 1;
  fullBag(s, Array(16).fill(1));
  s.hero.parts = { 'stormfury:0': 1, 'stormfury:1': 1 };
  s.gold = 20000;
  const it = F.forgeLegend(s, 'stormfury');
  assert.deepEqual(it, { slot: 'weapon', r: 4, lv: 0.75, q: 1.1, leg: 'stormfury' });
  assert.equal(s.hero.bag.length, 17);
  assert.equal(s.gold, 0);
  F.gainGear(s, item('boots', 3, 2, 1, { set: 'fortune' }));
  assert.equal(s.hero.bag.length, 17);
  assert.equal(s.hero.bag.filter((x) => x.leg).length, 1, 'the legendary stays');
  F.gainGear(s, item('helm', 0, 50));
  assert.equal(s.hero.bag.length, 17);
});

test('rollGear caps rarity by tier with one extra draw, and draws level and quality', () => {
  // Epic odds only; at the Palisade an Epic stays with chance 0.16, else Uncommon.
  const epicOnly = [0, 0, 0, 1];
  let kept = 0;
  const n = 3000;
  for (let seed = 1; seed <= n; seed++) {
    const s = withTier(0);
    s.rng = seed;
    const it = F.rollGear(s, epicOnly);
    assert.ok(it.r === 3 || it.r === 1, 'capped to the tier top');
    if (it.r === 3) kept += 1;
    assert.ok(it.q >= 0.85 && it.q <= 1.15 && near(it.q * 1000, Math.round(it.q * 1000)));
    assert.equal(it.lv, 0.75);
  }
  assert.ok(kept / n > 0.13 && kept / n < 0.19, `kept ${kept / n}`);

  const s = withTier(3);
  const at = { lv: 40 };
  assert.equal(F.rollGear(s, [1, 0, 0, 0], 1.1, at).lv, 44, 'level from the place of finding');
  const before = s.rng;
  const it = F.rollGear(s, [1, 0, 0, 0]);
  assert.equal(drawsBetween(before, s.rng), 3, 'rarity, quality and slot');
  assert.equal(it.r, 0);
});

test('an epic find with only wolf begun takes a missing wolf slot at least half the time', () => {
  const n = 4000;
  let missing = 0;
  for (let seed = 1; seed <= n; seed++) {
    const s = withTier(3);
    s.rng = seed;
    s.hero.eq.helm = item('helm', 3, 1, 1, { set: 'wolf' });
    s.hero.bag.push(item('armor', 3, 1, 1, { set: 'wolf' }));
    const it = F.rollGear(s, [0, 0, 0, 1]);
    assert.equal(it.r, 3);
    assert.ok(F.SET_BY_ID[it.set].slots.includes(it.slot), 'slot belongs to its set');
    if (it.set === 'wolf' && (it.slot === 'shield' || it.slot === 'boots')) missing += 1;
  }
  // 0.5 + 0.5 × 1/3 × 1/2 ≈ 0.583 expected.
  assert.ok(missing / n >= 0.55, `share ${missing / n}`);
});

test('the first epic find with no set begun picks any set', () => {
  const seen = { wolf: 0, dragon: 0, fortune: 0 };
  for (let seed = 1; seed <= 900; seed++) {
    const s = withTier(3);
    s.rng = seed;
    seen[F.rollGear(s, [0, 0, 0, 1]).set] += 1;
  }
  for (const id of Object.keys(seen)) assert.ok(seen[id] > 240, `${id} ${seen[id]}`);
});

test('rollGear never yields a legendary, also with the upgrade bonus', () => {
  const s = withTier(3);
  for (const slot of ['weapon', 'shield', 'boots', 'amulet']) s.hero.eq[slot] = item(slot, 3, 1, 1, { set: 'fortune' });
  assert.ok(near(F.gearFx(s, 'upgrade'), 0.15));
  for (let seed = 1; seed <= 500; seed++) {
    s.rng = seed;
    assert.ok(F.rollGear(s, [0, 0, 0.5, 0.5]).r <= 3);
  }
  // with an upgrade draw below the bonus a common find becomes uncommon
  s.rng = rngWhere(() => true);
  const probe = { rng: s.rng };
  F.rand(probe); // rarity
  const up = F.rand(probe) < 0.15;
  assert.equal(F.rollGear(s, [1, 0, 0, 0]).r, up ? 1 : 0);
});

test('scrapGear and scrapJunk', () => {
  const s = withTier(0);
  s.hero.eq.helm = item('helm', 2, 10);
  s.hero.bag.push(item('helm', 0, 1), item('helm', 3, 1, 1, { set: 'wolf' }), item('boots', 0, 1), item('helm', 1, 1));
  assert.equal(F.scrapJunk(s), 60 + 120, 'weaker commons and uncommons go; boots are better than nothing');
  assert.deepEqual(s.hero.bag.map((it) => it.slot + it.r), ['helm3', 'boots0']);
  assert.equal(F.scrapGear(s, 1), 60);
  assert.equal(F.scrapGear(s, 1), 0);
  assert.equal(s.gold, 240);
});

test('gearValue: capped power plus 2 % of full power, legendaries × 1.5, set pieces by slots owned', () => {
  const rows = [
    // [tier, piece, worn and bagged pieces besides it, value]
    [0, item('helm', 0, 10), [], 7 * 1.02],
    [0, item('helm', 2, 10), [], 8.5 + 0.2],
    [3, item('weapon', 4, 10, 1.1, { leg: 'stormfury' }), [], (16.5 + 0.33) * 1.5],
    [0, item('helm', 3, 10, 1, { set: 'wolf' }), [], (8.5 + 0.24) * 1.1],
    [0, item('helm', 3, 10, 1, { set: 'wolf' }), [item('armor', 3, 1, 1, { set: 'wolf' })], (8.5 + 0.24) * 1.2],
    [0, item('helm', 3, 10, 1, { set: 'wolf' }), [item('armor', 3, 1, 1, { set: 'wolf' }), item('armor', 3, 2, 1, { set: 'wolf' })], (8.5 + 0.24) * 1.2],
    [0, item('helm', 3, 10, 1, { set: 'wolf' }), [item('weapon', 3, 1, 1, { set: 'dragon' })], (8.5 + 0.24) * 1.1],
  ];
  for (const [tier, it, others, value] of rows) {
    const s = withTier(tier);
    s.hero.bag.push(...others);
    assert.ok(near(F.gearValue(s, it), value), `${F.gearName(it)} with ${others.length}`);
  }
  assert.equal(F.gearValue(withTier(0), null), 0);
  // a worn set piece counts its own slot
  const s = withTier(0);
  s.hero.eq.helm = item('helm', 3, 10, 1, { set: 'wolf' });
  assert.ok(near(F.gearValue(s, s.hero.eq.helm), (8.5 + 0.24) * 1.2));
});

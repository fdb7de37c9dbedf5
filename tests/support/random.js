// Random game states and random player operations for the property tests.
'use strict';
const assert = require('node:assert/strict');
const { F, JUNE } = require('./index.js');

// The test's own generator, seeded, so every run walks the same sequences.
function mulberry(seed) {
  const probe = { rng: seed >>> 0 };
  return () => F.rand(probe);
}

const SLOT_IDS = F.SLOTS.map((x) => x.id);
const DECO_IDS = F.DECO.map((d) => d.id);
const ODD = ['__proto__', 'constructor', NaN, -1, 0.5, 1e9, null, undefined, '0'];

function randomState(R) {
  const oneOf = (list) => list[Math.floor(R() * list.length)];
  const now = JUNE + Math.floor(R() * 400) * 86400000;
  const s = F.create(Math.floor(R() * 2 ** 32), now);
  s.tier = Math.floor(R() * 8);
  s.gold = R() < 0.2 ? 0 : Math.floor(R() * 10 ** (1 + Math.floor(R() * 7)));
  s.troops = { militia: Math.floor(R() * 50), spear: Math.floor(R() * 20), knight: Math.floor(R() * 5) };
  for (const id of Object.keys(s.buildings)) {
    s.buildings[id].lvl = Math.floor(R() * 12);
    if (R() < 0.2) {
      s.buildings[id].cond = 1 + Math.floor(R() * 2);
      s.buildings[id].repair = Math.floor(R() * 500);
    }
  }
  for (let i = Math.floor(R() * 17); i > 0; i--) {
    const r = Math.floor(R() * 4);
    const it = { slot: oneOf(F.GEAR).slot, r, lv: 0.5 + R() * 30, q: 0.85 + Math.floor(R() * 300) / 1000 };
    if (r === 3) {
      const set = oneOf(F.SETS);
      it.set = set.id;
      it.slot = oneOf(set.slots);
    }
    s.hero.bag.push(it);
  }
  if (R() < 0.3) {
    const leg = oneOf(F.LEGENDS);
    for (const p of F.PARTS) if (p.leg === leg.id) s.hero.parts[p.id] = 1;
  }
  for (let i = Math.floor(R() * 60); i > 0; i--) {
    const d = oneOf(F.DECO);
    if (d.r >= 0) s.curios[d.id] = (s.curios[d.id] || 0) + 1 + Math.floor(R() * 3);
  }
  for (const r of F.RELICS) if (R() < 0.3) s.relics.push(r.id);
  s.relicSince = Math.floor(R() * 950);
  s.totals.chests = Math.floor(R() * 200);
  s.today.bought = Math.floor(R() * 4);
  for (let i = Math.floor(R() * 6); i > 0; i--) F.earnChest(s, [], oneOf(['found', 'loot', 'boss', 'winter', 'bought', 'trade', 'week']));
  s.map.explored = Math.floor(R() * 65);
  return s;
}

// Every number finite, no undefined, functions or cycles: the state survives JSON unchanged.
function assertPlain(x, path) {
  if (typeof x === 'number') {
    assert.ok(Number.isFinite(x), `${path} is ${x}`);
  } else if (Array.isArray(x)) {
    x.forEach((v, i) => assertPlain(v, `${path}[${i}]`));
  } else if (x !== null && typeof x === 'object') {
    for (const k of Object.keys(x)) assertPlain(x[k], `${path}.${k}`);
  } else {
    assert.ok(x === null || ['string', 'boolean'].includes(typeof x), `${path} is ${typeof x}`);
  }
}

function randomOp(s, R, clock) {
  const oneOf = (list) => list[Math.floor(R() * list.length)];
  const idx = (len) => (R() < 0.15 ? oneOf(ODD) : Math.floor(R() * (len + 2)));
  const bagLen = s.hero ? s.hero.bag.length : 0;
  switch (Math.floor(R() * 12)) {
    case 0: return ['openChest', () => F.openChest(s, idx(s.chest.queue.length))];
    case 1: return ['buyChest', () => F.buyChest(s, [])];
    case 2: return ['equip', () => F.equip(s, R() < 0.1 ? oneOf(ODD) : oneOf(SLOT_IDS), R() < 0.2 ? null : oneOf(DECO_IDS))];
    case 3: return ['trade', () => F.trade(s, R() < 0.1 ? oneOf(ODD) : Math.floor(R() * 6), [])];
    case 4: return ['equipGear', () => F.equipGear(s, idx(bagLen))];
    case 5: return ['scrapGear', () => F.scrapGear(s, idx(bagLen))];
    case 6: return ['forgeLegend', () => F.forgeLegend(s, R() < 0.1 ? oneOf(ODD) : oneOf(F.LEGENDS).id)];
    case 7: return ['reforge', () => F.reforge(s, R() < 0.5 ? oneOf(SLOT_IDS) : idx(bagLen))];
    case 8: return ['equipBest', () => F.equipBest(s)];
    case 9: return ['scrapJunk', () => F.scrapJunk(s)];
    default: {
      clock.now += R() < 0.05 ? Math.floor(R() * 3 * 86400000) : Math.floor(R() * 5000);
      const inp = { keys: Math.floor(R() * 200), clicks: Math.floor(R() * 20), meters: R() * 400 };
      if (R() < 0.05) inp.keys = oneOf([-5, NaN, Infinity, '7']);
      return ['input', () => F.input(s, inp, clock.now)];
    }
  }
}

module.exports = { mulberry, randomState, assertPlain, randomOp };

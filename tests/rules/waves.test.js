'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, json, clone, fresh, setLevels, drawsBetween, upcoming, findRng } = require('../support');

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps * Math.max(1, Math.abs(b));
const FRONT = F.CFG.frontline;

test('waveEvery grows by 20 a wave up to 4000', () => {
  const s = fresh();
  const cases = [[1, 1500], [2, 1520], [50, 2480], [125, 3980], [126, 4000], [1000, 4000]];
  for (const [n, every] of cases) {
    s.wave.n = n;
    assert.equal(F.waveEvery(s), every, `wave ${n}`);
  }
});

test('tierThreat along each tier curve', () => {
  const table = [
    // tier, k, threat
    [0, 0, 4], [0, 20, 253.8], [0, 40, 1003.3], [0, 400, 1003.3],
    [1, 0, 1003.3], [1, 75, 3477.1], [1, 150, 10898.6],
    [2, 0, 10898.6], [2, 150, 32182.3], [2, 300, 96033.6],
    [3, 0, 96033.6], [3, 225, 127589.8], [3, 450, 222258.4], [3, 900, 222258.4],
    [4, 0, 222258.4], [4, 40, 233032.8], [4, 80, 265356.0],
    [5, 0, 265356.0], [5, 40, 277405.9], [5, 80, 313555.4],
    [6, 0, 313555.4], [6, 40, 326950.6], [6, 80, 367136.2],
    [7, 0, 367136.2], [7, 150, 374360.2], [7, 300, 396032.0], [7, 301, 396519.4], [7, 600, 542259.2],
  ];
  const s = fresh();
  for (const [tier, k, want] of table) {
    s.tier = tier;
    s.wave.inTier = k;
    assert.ok(Math.abs(F.tierThreat(s) - want) < 0.06, `tier ${tier} k ${k}: ${F.tierThreat(s)}`);
  }
});

test('winChance falls with the cube of the strength ratio', () => {
  const cases = [[1, 1, 0.5], [1, 2, 0.889], [2, 1, 0.111], [0, 5, 1], [5, 0, 0], [5, -1, 0]];
  for (const [W, K, p] of cases) assert.ok(Math.abs(F.winChance(W, K) - p) < 5e-4, `${W} vs ${K}`);
});

test('waveStrength: floors, bosses, the Frost King and the weakened factor', () => {
  const strong = () => {
    const s = fresh();
    s.troops = { militia: 1000 }; // power far above the Palisade's first threat
    return s;
  };
  const cases = [
    // n, frost, weakened, want as a function of threat and power
    [5, false, false, (t) => t],
    [9, false, false, (t) => t],
    [11, false, false, (t, K) => 0.55 * K],
    [10, false, false, (t, K) => 0.85 * K],
    [10, true, false, (t, K) => K], // the Frost King's floor is the castle's power
    [11, false, true, (t, K) => 0.55 * K * 0.7],
    [10, true, true, (t, K) => K * 0.7],
  ];
  for (const [n, frost, weakened, want] of cases) {
    const s = strong();
    s.wave.frost = frost;
    s.wave.weakened = weakened;
    assert.ok(near(F.waveStrength(s, n), want(F.tierThreat(s), F.power(s))), `wave ${n} frost ${frost}`);
  }
  // A weak castle meets the threat curve: a boss doubles it, the Frost King 2.4 times.
  const s = fresh();
  s.wave.inTier = 30;
  const t = F.tierThreat(s);
  assert.ok(near(F.waveStrength(s, 20), 2 * t));
  s.wave.frost = true;
  assert.ok(near(F.waveStrength(s, 20), 2.4 * t));
  assert.ok(near(F.waveStrength(s, 21), t));
  // Boss bonuses do not raise the floor: the Frost King meets power without them.
  const k = strong();
  k.wave.frost = true;
  k.hero.eq.weapon = { slot: 'weapon', r: 4, lv: 500, q: 1, leg: 'emberfall' };
  assert.ok(F.power(k, true) > F.power(k));
  assert.ok(near(F.waveStrength(k, 10), F.power(k)));
  // Odds of the floors: a boss at 0.85 K about 0.62, an ordinary wave at 0.55 K about 0.86.
  assert.ok(Math.abs(F.winChance(0.85, 1) - 0.62) < 0.005);
  assert.ok(Math.abs(F.winChance(0.55, 1) - 0.86) < 0.005);
});

test('_fallenShare: wins, losses and bosses', () => {
  const s = fresh();
  const cases = [
    // won, boss, close, share
    [true, false, 0, 0.02],
    [true, false, 1, 0.08],
    [true, false, 2, 0.14],
    [true, false, 3, 0.15],
    [false, false, 0.2, 0.15],
    [true, true, 1, 0.16],
    [true, true, 3, 0.3],
    [false, true, 1, 0.3],
  ];
  for (const [won, boss, close, want] of cases) {
    assert.ok(near(F._fallenShare(s, won, boss, close), want), `${won} ${boss} ${close}`);
  }
  // The legendary shield halves the share of a win, not of a loss.
  s.hero.eq.shield = { slot: 'shield', r: 4, lv: 1, q: 1, leg: 'aegis' };
  assert.ok(near(F._fallenShare(s, true, false, 1), 0.04));
  assert.ok(near(F._fallenShare(s, true, true, 1), 0.08));
  assert.ok(near(F._fallenShare(s, false, false, 1), 0.15));
});

// Expected losses of one unit type in a casualty roll, given its draw.
const lossOf = (count, share, id, draw) => {
  const x = count * share * FRONT[id];
  return Math.min(count, Math.floor(x) + (draw < x - Math.floor(x) ? 1 : 0));
};

test('wave 1 is won, loses nothing and draws three numbers, a fourth for a loot chest', () => {
  for (const chest of [false, true]) {
    const s = fresh();
    s.rng = findRng((r) => (chest ? r[2] < 0.05 : r[2] >= 0.05), 4);
    const r = upcoming(s, 4);
    const rng0 = s.rng;
    const ev = [];
    F.fight(s, ev);
    assert.equal(drawsBetween(rng0, s.rng), chest ? 4 : 3, `chest ${chest}`);
    const e = ev[ev.length - 1];
    assert.equal(e.type, 'wave');
    assert.equal(e.W, Math.round(4 * (0.85 + 0.3 * r[0])));
    assert.equal(e.K, 4); // 4.05
    assert.equal(e.p, 1);
    assert.equal(e.won, true);
    assert.equal(e.loot, 250); // loot factor at its floor of 0.5
    assert.equal(e.stolen, 0);
    assert.deepEqual([e.fallen, e.wounded, e.damaged], [{}, {}, []]);
    assert.equal('gear' in e || 'part' in e, false);
    assert.equal(s.gold, 250);
    assert.deepEqual(s.troops, { militia: 3 });
    assert.deepEqual(s.wounded, []);
    assert.deepEqual(s.wave, { n: 2, inTier: 1, progress: 0, weakened: false, maxWon: 1, bossesWon: 0 });
    assert.deepEqual([s.totals.waves, s.totals.won, s.today.waves, s.today.won], [1, 1, 1, 1]);
    assert.equal(s.chest.queue.length, chest ? 2 : 1);
    assert.deepEqual(ev.map((x) => x.type), chest ? ['chestGot', 'wave'] : ['wave']);
    if (chest) assert.equal(ev[0].why, 'loot');
  }
});

// An ordinary wave 11 at the Palisade that the castle is favoured to win.
function wave11() {
  const s = fresh();
  s.troops = { militia: 100, spear: 10 };
  s.wave.n = 11;
  s.wave.inTier = 11;
  s.totals.eff = 5000;
  return s;
}

test('an ordinary win: outcome, casualties, wounded, loot and the exact draws', () => {
  const s = wave11();
  const base = F.waveStrength(s, 11);
  const K = F.power(s);
  // Won, no gear, no part, no chest.
  s.rng = findRng((r) => {
    const W = base * (0.85 + 0.3 * r[0]);
    return r[1] < F.winChance(W, K) && r[6] >= 0.15 && r[7] >= 0.01 && r[8] >= 0.05;
  }, 9);
  const r = upcoming(s, 9);
  const rng0 = s.rng;
  const W = base * (0.85 + 0.3 * r[0]);
  const p = F.winChance(W, K);
  assert.ok(p >= 0.6, 'no damage draw at these odds');
  const close = (W / K) ** 2;
  const share = Math.min(0.15, 0.02 + 0.06 * close);
  const fm = lossOf(100, share, 'militia', r[2]);
  const fs = lossOf(10, share, 'spear', r[3]);
  const wShare = Math.min(0.3, 0.1 * close);
  const wm = lossOf(100 - fm, wShare, 'militia', r[4]);
  const ws = lossOf(10 - fs, wShare, 'spear', r[5]);
  const ev = [];
  F.fight(s, ev);
  assert.equal(drawsBetween(rng0, s.rng), 9, 'strength, outcome, 2 fallen, 2 wounded, gear, part, chest');
  assert.equal(ev.length, 1);
  const e = ev[0];
  assert.equal(e.won, true);
  assert.equal(e.W, Math.round(W));
  assert.equal(e.K, Math.round(K));
  assert.ok(near(e.p, p));
  const fallen = {};
  if (fm) fallen.militia = fm;
  if (fs) fallen.spear = fs;
  const wounded = {};
  if (wm) wounded.militia = wm;
  if (ws) wounded.spear = ws;
  assert.deepEqual(e.fallen, fallen);
  assert.deepEqual(e.wounded, wounded);
  assert.deepEqual(s.troops, { militia: 100 - fm - wm, spear: 10 - fs - ws });
  assert.deepEqual(s.wounded, Object.keys(wounded).length ? [{ back: 5300, troops: wounded }] : []);
  const refund = Math.round(0.8 * (fm * 50 + fs * 200));
  assert.equal(e.loot, 250 + refund);
  assert.equal(s.gold, 250 + refund);
  const fell = fm + fs;
  assert.equal(s.totals.fallen, fell);
  assert.ok(near(s.blood, Math.min(1, Math.max(0.1, (5 * fell) / (110 - fell + fell)))));
  assert.equal(s.wave.maxWon, 11);
  assert.equal(s.wave.n, 12);
});

test('a close ordinary win draws for damage and strikes a built building', () => {
  const s = wave11();
  s.troops = { militia: 40, spear: 10 };
  setLevels(s, { market: 1, wall: 1 });
  const base = F.waveStrength(s, 11);
  const K = F.power(s);
  // Won at odds below 0.6, no gear, no part, no chest, damage.
  s.rng = findRng((r) => {
    const p = F.winChance(base * (0.85 + 0.3 * r[0]), K);
    return p < 0.6 && r[1] < p && r[6] >= 0.15 && r[7] >= 0.01 && r[8] >= 0.05 && r[9] < 0.3;
  }, 11);
  const r = upcoming(s, 11);
  const rng0 = s.rng;
  const ev = [];
  F.fight(s, ev);
  assert.equal(drawsBetween(rng0, s.rng), 11, '... chest, damage chance, building pick');
  const hit = ['market', 'wall'][Math.floor(r[10] * 2)];
  assert.deepEqual(ev[0].damaged, [hit]);
  assert.deepEqual(s.buildings[hit], { lvl: 1, cond: 1, repair: 400, repairMax: 400 });
});

test('a lost boss wave: theft, fallen, 20 % wounded, one to three strikes and a weakened next wave', () => {
  const s = wave11();
  s.tier = 3;
  s.wave.n = 50;
  s.wave.inTier = 450; // threat far above the castle
  s.troops = { militia: 50, spear: 9, paladin: 5 };
  setLevels(s, { market: 10, wall: 1, forge: 1 });
  s.gold = 1e6;
  s.rng = findRng((r) => r[1] > 0.01, 6);
  const r = upcoming(s, 8);
  const rng0 = s.rng;
  const K = F.power(s);
  const W = F.waveStrength(s, 50) * (0.85 + 0.3 * r[0]);
  const p = F.winChance(W, K);
  assert.ok(p < 0.01);
  // Wave 50 is a boss: fallen at 2 x 0.15, elite spared: militia 50 x 0.3 x 1.6 = 24 whole, still one draw.
  const fm = lossOf(50, 0.3, 'militia', r[2]);
  const fs = lossOf(9, 0.3, 'spear', r[3]);
  assert.equal(fm, 24);
  const strikes = 1 + Math.floor(r[4] * 3);
  const ev = [];
  F.fight(s, ev);
  const e = ev[ev.length - 1];
  assert.equal(e.won, false);
  assert.equal(e.stolen, 9920); // 2 x 2480 x gold per key 2, below 10 % of the gold
  assert.equal(s.gold, 1e6 - 9920);
  assert.equal(e.loot, 0);
  assert.deepEqual(e.fallen, { militia: 24, spear: fs });
  // 20 % of what is left, rounded down, elite units too: 26 -> 5, 5 or 6 -> 1, 5 paladins -> 1.
  assert.deepEqual(e.wounded, { militia: 5, spear: 1, paladin: 1 });
  assert.deepEqual(s.troops, { militia: 21, spear: 9 - fs - 1, paladin: 4 });
  assert.deepEqual(s.wounded, [{ back: 5300, troops: { militia: 5, spear: 1, paladin: 1 } }]);
  assert.equal(e.boss, true);
  assert.equal(s.wave.bossesWon, 0);
  assert.equal(e.damaged.length, strikes);
  assert.equal(drawsBetween(rng0, s.rng), 2 + 2 + 1 + strikes, 'strength, outcome, 2 fallen, count, picks');
  assert.equal(s.wave.weakened, true);
  assert.equal(s.wave.maxWon, 0);
  assert.deepEqual([s.totals.waves, s.totals.won, s.today.waves, s.today.won], [1, 0, 1, 0]);
  // The next wave fights at 70 %, and the factor is gone after it.
  const weak = F.waveStrength(s, 51);
  s.wave.weakened = false;
  assert.ok(near(weak, 0.7 * F.waveStrength(s, 51)));
});

test('theft takes 10 % of the gold when that is less than twice the wave distance', () => {
  const s = wave11();
  s.wave.inTier = 40;
  s.wave.n = 50;
  s.gold = 40000;
  s.rng = findRng((r) => r[1] > 0.01, 2);
  const ev = [];
  F.fight(s, ev);
  assert.equal(ev[0].won, false);
  assert.equal(ev[0].stolen, 4000); // below 2 x 2480 x 1
  assert.equal(s.gold, 36000);
  assert.equal(F.stealShare(s), 0.1);
});

test('the weakened mark is cleared by the next fight, won or lost', () => {
  const s = fresh();
  s.wave.weakened = true;
  s.rng = findRng((r) => r[2] >= 0.05, 3);
  F.fight(s, []);
  assert.equal(s.wave.weakened, false);
});

test('a boss win: boss chest, gear, counters and a strike', () => {
  const s = fresh();
  s.troops = { militia: 100 };
  s.wave.n = 10;
  s.wave.inTier = 10;
  setLevels(s, { market: 1, wall: 1, forge: 1 });
  const K = F.power(s, true);
  const base = F.waveStrength(s, 10);
  s.rng = findRng((r) => r[1] < F.winChance(base * (0.85 + 0.3 * r[0]), K), 2);
  const r = upcoming(s, 3);
  const W = base * (0.85 + 0.3 * r[0]);
  // A boss doubles the fallen share: at close 1 that is 0.16, 25.6 militia of 100.
  const share = Math.min(0.3, 2 * Math.min(0.15, 0.02 + 0.06 * (W / K) ** 2));
  assert.ok(near(F._fallenShare(s, true, true, (W / K) ** 2), share));
  const fallen = lossOf(100, share, 'militia', r[2]);
  const ev = [];
  F.fight(s, ev);
  const e = ev[ev.length - 1];
  assert.deepEqual(e.fallen, fallen ? { militia: fallen } : {});
  assert.equal(e.boss, true);
  assert.equal(e.won, true);
  assert.ok(e.gear && e.gear.k === 'gear', 'a boss always brings gear');
  assert.equal(e.damaged.length, 1);
  assert.ok(ev.some((x) => x.type === 'chestGot' && x.why === 'boss'));
  assert.deepEqual([s.wave.bossesWon, s.week.bosses, s.totals.bosses], [1, 1, 1]);
  assert.ok(e.loot >= Math.round(500 * 10 * 0.5));
});

test('the Frost King: floor of the whole castle, two chests, crown and achievement', () => {
  const s = fresh(new Date(2026, 11, 22, 10, 0).getTime());
  s.troops = { militia: 200 };
  s.wave.n = 20;
  s.wave.frost = true;
  s.winter = { year: 2026, gift: 0, gifts: 0, opened: 0, king: false, pity: false };
  const K = F.power(s, true);
  assert.ok(near(F.waveStrength(s, 20), F.power(s)), 'at least as strong as the castle');
  s.rng = findRng((r) => r[1] < F.winChance(F.power(s) * (0.85 + 0.3 * r[0]), K), 2);
  const ev = [];
  F.fight(s, ev);
  const e = ev[ev.length - 1];
  assert.equal(e.type, 'wave');
  assert.equal(e.frost, true);
  assert.equal(e.won, true);
  const before = ev.slice(0, -1).map((x) => x.type + (x.why ? ':' + x.why : x.id ? ':' + x.id : ''));
  assert.deepEqual(before.filter((x) => x.startsWith('chestGot')), ['chestGot:winter', 'chestGot:boss']);
  assert.ok(before.includes('ach:frost-king'));
  assert.equal(ev.find((x) => x.why === 'winter').r, 3, 'a royal chest');
  assert.equal(s.winter.king, true);
  assert.equal(s.wave.frost, false);
  assert.ok(e.crown);
  assert.equal(s.curios['c-crown'], 1);
  assert.ok(s.ach['frost-king']);
});

test('losing to the Frost King changes nothing special', () => {
  const s = fresh(new Date(2026, 11, 22, 10, 0).getTime());
  s.troops = { militia: 200 };
  s.wave.n = 20;
  s.wave.frost = true;
  s.winter = { year: 2026, gift: 0, gifts: 0, opened: 0, king: false, pity: false };
  s.rng = findRng((r) => r[1] > 0.9, 2);
  const ev = [];
  F.fight(s, ev);
  assert.equal(ev[ev.length - 1].won, false);
  assert.equal(s.wave.frost, true);
  assert.equal(s.winter.king, false);
  assert.equal(ev.filter((x) => x.type === 'chestGot').length, 0);
});

test('armistice: at least two built and half of them damaged', () => {
  const cases = [
    // built, damaged, armistice
    [0, 0, false],
    [1, 1, false],
    [2, 1, true],
    [3, 1, false],
    [4, 2, true],
    [5, 2, false],
  ];
  const ids = ['market', 'barracks', 'wall', 'forge', 'tower'];
  for (const [built, damaged, want] of cases) {
    const s = fresh();
    ids.slice(0, built).forEach((id, i) => {
      s.buildings[id].lvl = 1;
      if (i < damaged) s.buildings[id].cond = 1 + (i % 2);
    });
    assert.equal(F.armistice(s), want, `${built} built, ${damaged} damaged`);
  }
});

test('damage strikes built buildings that are not ruined', () => {
  const s = fresh();
  setLevels(s, { market: 2 });
  Object.assign(s.buildings.market, { cond: 1, repair: 100, repairMax: 400 });
  let rng0 = s.rng;
  assert.deepEqual(F.damage(s, 3, []), ['market']);
  assert.deepEqual(s.buildings.market, { lvl: 2, cond: 2, repair: 1200, repairMax: 1200 });
  assert.equal(drawsBetween(rng0, s.rng), 1, 'no draw once no building is left to strike');
  rng0 = s.rng;
  assert.deepEqual(F.damage(s, 1, []), []);
  assert.equal(s.rng, rng0);
});

test('repair: the Wall first, partial progress kept, a ruined building straight back to intact', () => {
  const s = fresh();
  setLevels(s, { market: 1, wall: 1, forge: 1 });
  Object.assign(s.buildings.market, { cond: 2, repair: 1200, repairMax: 1200 });
  Object.assign(s.buildings.wall, { cond: 1, repair: 400, repairMax: 400 });
  const ev = [];
  assert.equal(F.repair(s, 1000, ev), 1000);
  assert.deepEqual(ev, [{ type: 'repaired', id: 'wall' }]);
  assert.deepEqual(s.buildings.market, { lvl: 1, cond: 2, repair: 600, repairMax: 1200 });
  assert.equal(F.repair(s, 5000, ev), 600);
  assert.equal(s.buildings.market.cond, 0);
  assert.equal(s.buildings.market.repair, 0);
  assert.deepEqual([s.today.repaired, s.totals.repaired], [2, 2]);
  assert.equal(F.repair(s, 100, ev), 0);
  // A ruined building at half the effective keys: 2400 keys.
  Object.assign(s.buildings.forge, { cond: 2, repair: 1200, repairMax: 1200 });
  assert.equal(F.repair(s, 2400 * 0.5 - 0.00005, []), 1200 - 0.00005);
  assert.equal(s.buildings.forge.cond, 0, 'within 0.0001 counts as done');
});

test('preview summarises the coming wave', () => {
  const s = fresh();
  const p = F.preview(s);
  assert.deepEqual(
    { ...p, K: Math.round(p.K * 100) / 100, hero: Math.round(p.hero * 100) / 100 },
    {
      wave: 1, boss: false, W: 4, K: 4.05, p: 1, hero: 1.05, left: 1500, every: 1500,
      armistice: false, warning: false, bossIn: 9, frost: false, flow: false, goldPerKey: 1,
      slots: 10, troops: 3, damaged: [], tier: 'Palisade', build: null,
    }
  );
  s.wave.n = 10;
  s.wave.progress = 1300;
  const b = F.preview(s);
  assert.equal(b.boss, true);
  assert.equal(b.bossIn, 0);
  assert.equal(b.warning, true);
  assert.equal(b.left, 1680 - 1300);
  assert.ok(near(b.p, F.winChance(b.W, b.K)));
  setLevels(s, { market: 1, wall: 1 });
  s.buildings.wall.cond = 1;
  const a = F.preview(s);
  assert.equal(a.armistice, true);
  assert.equal(a.left, null);
  assert.equal(a.warning, false);
  assert.deepEqual(a.damaged, ['wall']);
  s.wave.n = 13;
  assert.equal(F.preview(s).bossIn, 7);
});

test('lootMult holds edge between 0.5 and 3, times the loot relic', () => {
  const s = fresh();
  assert.equal(F.lootMult(s), 0.5);
  s.troops = { archer: 1000 };
  assert.equal(F.lootMult(s), 3);
  s.relics = ['sealed-vault'];
  assert.ok(near(F.lootMult(s), 3.45));
  s.troops = { archer: 100 };
  s.relics = [];
  assert.ok(near(F.lootMult(s), F.edge(s)));
});

test('dayGold and buildGain estimate gold per day and leave the state as it was', () => {
  const s = fresh();
  s.troops = { militia: 8 };
  setLevels(s, { barracks: 2, market: 3 });
  s.gold = 5000;
  const r = F.dayRate(s);
  const g = F.goldPerKey(s);
  const every = F.waveEvery(s);
  const p = F.winChance(F.waveStrength(s, 1), F.power(s));
  const loot = 500 * 1.9 * g * F.lootMult(s);
  const stolen = Math.min(500, 2 * every * g);
  assert.ok(near(F.dayGold(s), g * r.eff + (r.eff / every) * (p * loot - (1 - p) * stolen)));
  for (const id of ['market', 'barracks', 'wall', 'forge', 'tower', 'nope', '__proto__']) {
    const before = json(s);
    const gain = F.buildGain(s, id);
    assert.equal(json(s), before, id);
    assert.ok(Number.isFinite(gain), id);
  }
  assert.ok(F.buildGain(s, 'market') > 0);
  // Full slots: the Barracks comparison adds five of the strongest unit.
  s.troops = { militia: 20 };
  const before = json(s);
  assert.ok(F.buildGain(s, 'barracks') >= 0);
  assert.equal(json(s), before);
});

test('a fight state survives the JSON round trip', () => {
  const s = wave11();
  F.fight(s, []);
  assert.deepEqual(clone(s), s);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, T0, json, quiet, fresh, setLevels } = require('../support');

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps * Math.max(1, Math.abs(b));
const assertNear = (a, b, msg, eps) => assert.ok(near(a, b, eps), `${msg}: ${a} is not ${b}`);
const at = (y, m, d, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();

// A quiet state with an empty rested pool whose previous call came `dt` seconds before `now`.
function after(dt, now = T0 + 30000) {
  const s = quiet(now - dt * 1000);
  s.lastInput = now - dt * 1000;
  return { s, now };
}

test('the worked example, to the last digit', () => {
  const { s, now } = after(2.5);
  setLevels(s, { market: 10 });
  assert.equal(F.goldPerKey(s), 2);
  s.keyRate = 250;
  s.minute = { key: Math.floor(now / 60000), raw: 590 };
  s.today.raw = 19950;
  const ev = F.input(s, { keys: 40, clicks: 10 }, now);
  assert.equal(s.keyRate.toFixed(2), '306.77');
  assertNear(s.keyRate, 250 + (1 - Math.exp(-2.5 / 30)) * (960 - 250), 'keyRate');
  assertNear(s.gold, 77.4, 'gold');
  assertNear(s.today.fire, 2.5 / 60, 'fire minutes');
  assertNear(s.wave.progress, 30, 'wave progress');
  assertNear(s.today.eff, 30, 'effective actions');
  assertNear(s.totals.eff, 30, 'lifetime effective actions');
  assert.equal(s.today.raw, 20000);
  assert.equal(s.today.keys, 40);
  assert.equal(s.today.clicks, 10);
  assert.equal(s.minute.raw, 640);
  assert.equal(s.week.actions, 50);
  assert.equal(s.lastInput, now);
  assert.equal(s.rested, 0);
  assert.deepEqual(ev.filter((e) => !['chestGot', 'ach'].includes(e.type)), [], 'no day, wave or repair events');
});

test('a new state: five keys a quarter second later are doubled by the rested pool', () => {
  const s = fresh(T0);
  s.today.task.done = true;
  F.input(s, { keys: 5 }, T0 + 250);
  assertNear(s.today.eff, 10, 'effAll');
  assert.equal(s.rested, 2995);
  assertNear(s.gold, 10, 'gold');
});

test('the hard cap scales keys and clicks to 20 a second of elapsed time', () => {
  const cases = [
    // dt, keys, clicks, keys after, clicks after
    [0.25, 30, 0, 5, 0],
    [0.25, 3, 3, 2.5, 2.5],
    [1, 10, 10, 10, 10],
    [500, 5000, 0, 2400, 0], // elapsed time counts up to 120 s
    [0, 10, 0, 0.02, 0], // no time passed counts as 1 ms
    [-5, 10, 0, 0.02, 0],
  ];
  for (const [dt, keys, clicks, k2, c2] of cases) {
    const { s, now } = after(dt);
    F.input(s, { keys, clicks }, now);
    assertNear(s.today.keys, k2, `keys at dt ${dt}`);
    assertNear(s.today.clicks, c2, `clicks at dt ${dt}`);
    assertNear(s.totals.keys, k2, `lifetime keys at dt ${dt}`);
  }
});

test('missing, negative and non-numeric counts count as 0', () => {
  for (const inp of [{}, null, undefined, { keys: -5, clicks: -1, meters: -3 }, { keys: NaN, clicks: 'x', meters: Infinity }]) {
    const { s, now } = after(1);
    const gold = s.gold;
    F.input(s, inp, now);
    assert.equal(s.today.raw, 0);
    assert.equal(s.today.meters, 0);
    assert.equal(s.gold, gold);
    assert.equal(s.lastInput, now);
    assert.deepEqual(JSON.parse(json(s)), s, 'no NaN or Infinity crept in');
  }
});

test('a long pause fills the rested pool by whole hours and resets the typing rate', () => {
  const dt = 2.5 * 3600;
  const { s, now } = after(dt);
  s.rested = 3000;
  s.keyRate = 500;
  F.input(s, {}, now);
  assert.equal(s.rested, 5000);
  assert.equal(s.keyRate, 0, 'a call without keys after the pause sets the rate to 0');

  const b = after(dt);
  b.s.rested = 3000;
  b.s.keyRate = 500;
  F.input(b.s, { keys: 3000 }, b.now);
  assert.equal(b.s.today.keys, 2400, 'the first call may bring up to 2400 raw actions');
  assert.equal(b.s.keyRate, 2400, 'the typing rate is set to the call keys');

  const full = after(30 * 3600);
  full.s.rested = 100;
  const ev = F.input(full.s, {}, full.now);
  assert.equal(full.s.rested, 15000);
  assert.ok(full.s.ach.rested, 'the rested achievement');
  assert.ok(ev.some((e) => e.type === 'ach' && e.id === 'rested'));

  const short = after(3599);
  short.s.rested = 0;
  F.input(short.s, {}, short.now);
  assert.equal(short.s.rested, 0, 'less than an hour adds nothing');
});

test('the minute soft cap counts the first 600 raw actions fully and starts again in a new minute', () => {
  const minuteStart = T0 + 60000 * 5;
  const { s } = after(30, minuteStart + 40000);
  s.minute = { key: Math.floor(minuteStart / 60000), raw: 500 };
  F.input(s, { keys: 300 }, minuteStart + 40000);
  assertNear(s.today.eff, 200, 'half beyond 600');
  assert.equal(s.minute.raw, 800);
  s.minute.active = true;
  F.input(s, { keys: 300 }, minuteStart + 60000 + 15000);
  assertNear(s.today.eff - 200, 300, 'a new minute counts fully again');
  assert.deepEqual(s.minute, { key: Math.floor(minuteStart / 60000) + 1, raw: 300, active: true });
});

test('day fatigue averages the factors the actions cross', () => {
  const cases = [
    // today.raw before, raw, effAll (soft cap of a fresh minute included)
    [19000, 2000, 1300 * 0.7], // 1,000 at 1 and 1,000 at 0.4
    [0, 600, 600],
    [60000, 600, 600 * 0.15],
    [120000, 600, 600 * 0.03],
  ];
  for (const [before, raw, eff] of cases) {
    const { s, now } = after(100);
    s.today.raw = before;
    F.input(s, { keys: raw }, now);
    assertNear(s.today.eff, eff, `day at ${before}`);
  }
});

test('repairs take their share of the effective keys; clicks always earn', () => {
  const cases = [
    // repairFirst, repair left, gold-earning actions
    [false, 400, 100 + 3 - 50],
    [true, 400, 3],
    [true, 40, 100 + 3 - 40],
    [false, 40, 100 + 3 - 40],
  ];
  for (const [first, left, earning] of cases) {
    const { s, now } = after(10);
    s.settings.repairFirst = first;
    s.buildings.market = { lvl: 1, cond: 1, repair: left, repairMax: 400 };
    assert.equal(F.goldPerKey(s), 1.05, 'a damaged market works at half');
    const ev = F.input(s, { keys: 100, clicks: 10 }, now);
    const done = left <= (first ? 100 : 50);
    // Gold is paid after the repair step, at the market's new condition.
    assertNear(s.gold, earning * (done ? 1.1 : 1.05), `repairFirst ${first}, ${left} left`);
    assert.equal(s.buildings.market.cond, done ? 0 : 1);
    assert.equal(s.buildings.market.repair, done ? 0 : left - (first ? 100 : 50));
    assert.equal(ev.filter((e) => e.type === 'repaired').length, done ? 1 : 0);
    assert.equal(s.today.repaired, done ? 1 : 0);
    assert.equal(s.totals.repaired, done ? 1 : 0);
  }
});

test('repairs mend the Wall first, then the others in record order', () => {
  const { s, now } = after(100);
  s.buildings.market = { lvl: 1, cond: 1, repair: 400, repairMax: 400 };
  s.buildings.forge = { lvl: 1, cond: 2, repair: 1200, repairMax: 1200 };
  s.buildings.wall = { lvl: 1, cond: 1, repair: 400, repairMax: 400 };
  s.buildings.tower = { lvl: 1, cond: 0, repair: 0 };
  s.settings.repairFirst = true;
  const ev = F.input(s, { keys: 1000 }, now); // 600 + 200 effective keys
  assert.deepEqual(ev.filter((e) => e.type === 'repaired').map((e) => e.id), ['wall', 'market']);
  assert.equal(s.buildings.forge.cond, 2);
  assertNear(s.buildings.forge.repair, 1200, 'nothing left for the forge');
  assertNear(s.gold, 0, 'all keys went to repairs');
});

test('in armistice no wave comes closer, but gold is earned and the field clears', () => {
  const { s, now } = after(20);
  setLevels(s, { market: 1, wall: 1 });
  s.buildings.wall.cond = 1;
  s.buildings.wall.repair = 400;
  s.blood = 0.5;
  s.wave.progress = 1000;
  F.input(s, { keys: 250 }, now);
  assert.equal(s.wave.progress, 1000);
  assertNear(s.blood, 0.5 - 250 / 2500, 'blood');
  assert.ok(s.gold > 0);
  // Without the armistice the same call moves the wave.
  const b = after(20);
  setLevels(b.s, { market: 1, wall: 1, forge: 1 });
  b.s.buildings.wall.cond = 1;
  b.s.buildings.wall.repair = 400;
  b.s.wave.progress = 1000;
  F.input(b.s, { keys: 250 }, b.now);
  assert.equal(b.s.wave.progress, 1250);
});

test('waves come when the progress covers the distance, several in one call', () => {
  const { s, now } = after(120);
  s.rested = 15000;
  s.wave.progress = 1400;
  const ev = F.input(s, { keys: 2400 }, now); // 600 + 900 effective, doubled: 3000
  const waves = ev.filter((e) => e.type === 'wave');
  assert.deepEqual(waves.map((e) => e.n), [1, 2]);
  assertNear(s.wave.progress, 1400 + 3000 - 1500 - 1520, 'progress left');
  assert.equal(s.wave.n, 3);
});

test('the levy adds a militia for every 300 effective actions at the Palisade only, while slots are free', () => {
  const cases = [
    // tier, troops, levy before, effAll, militia after, levy after
    [0, 3, 0, 600, 5, 0],
    [0, 3, 250, 100, 4, 50],
    [0, 10, 0, 600, 10, 0],
    [1, 3, 0, 600, 3, 0],
  ];
  for (const [tier, troops, levy, effAll, want, left] of cases) {
    const { s, now } = after(60);
    s.tier = tier;
    s.troops = { militia: troops };
    if (levy) s.levy = levy;
    F.input(s, { keys: effAll }, now);
    assert.equal(s.troops.militia, want, `tier ${tier}, ${troops} troops`);
    assertNear(s.levy, left, 'levy left');
  }
});

test('wounded troops return once lifetime effective actions reach their mark', () => {
  const { s, now } = after(60);
  s.totals.eff = 1000;
  s.wounded = [
    { back: 1200, troops: { militia: 2 } },
    { back: 1400, troops: { spear: 1 } },
    { back: 1100, troops: { militia: 1, spear: 2 } },
  ];
  F.input(s, { keys: 200 }, now);
  assert.deepEqual(s.troops, { militia: 6, spear: 2 });
  assert.deepEqual(s.wounded, [{ back: 1400, troops: { spear: 1 } }]);
});

test('the first call after midnight emits the finished day before anything else', () => {
  const day1 = at(2026, 6, 9, 23, 58);
  const s = fresh(day1);
  s.build = { tier: 1, days: 0 };
  s.today.raw = 2500; // reached before construction began, not credited yet
  s.today.task.done = true;
  const old = s.today;
  const ev = F.input(s, { keys: 5 }, at(2026, 6, 10, 0, 2));
  assert.deepEqual(ev.slice(0, 2).map((e) => e.type), ['buildday', 'day']);
  assert.deepEqual(ev[0], { type: 'buildday', tier: 1, have: 1, need: 2 });
  assert.equal(ev[1].summary, s.days[0]);
  assert.equal(ev[1].summary.key, 20260609);
  assert.equal(old.built, true);
  assert.equal(s.today.key, 20260610);
  assert.equal(s.today.raw, 5);
  assert.ok(s.today.task, 'the new day has its task');
});

test('a pause of several days records only the last day that had calls', () => {
  const s = fresh(at(2026, 6, 1, 12));
  F.input(s, { keys: 5 }, at(2026, 6, 1, 12, 1));
  const ev = F.input(s, { keys: 5 }, at(2026, 6, 5, 12));
  assert.equal(ev.filter((e) => e.type === 'day').length, 1);
  assert.deepEqual(s.days.map((d) => d.key), [20260601]);
});

test('the finished days keep only the last 14', () => {
  const s = fresh(at(2026, 6, 1, 12));
  for (let d = 1; d <= 20; d++) F.input(s, { keys: 5 }, at(2026, 6, d, 12));
  assert.equal(s.days.length, 14);
  assert.equal(s.days[0].key, 20260606);
  assert.equal(s.days[13].key, 20260619);
  assert.equal(s.today.key, 20260620);
});

test('the week rolls over on the first call of a new ISO week', () => {
  const s = fresh(at(2026, 6, 14, 23, 50)); // a Sunday
  F.input(s, { keys: 5 }, at(2026, 6, 14, 23, 50, 1) + 1000);
  assert.equal(s.week.id, '2026-W24');
  assert.equal(s.week.actions, 5);
  s.week.bosses = 2;
  F.input(s, { keys: 3 }, at(2026, 6, 15, 0, 1));
  assert.deepEqual(s.week, { id: '2026-W25', actions: 3, bosses: 0, tasks: 0 });
  // A stale week is replaced even within the same day.
  s.week.id = '2026-W01';
  F.input(s, { keys: 2 }, at(2026, 6, 15, 0, 2));
  assert.equal(s.week.id, '2026-W25');
  assert.equal(s.week.actions, 2);
});

test('a day reaching 2000 raw actions is one build day, once', () => {
  const s = fresh(at(2026, 6, 10, 9));
  s.today.task.done = true;
  s.build = { tier: 1, days: 0 };
  let now = at(2026, 6, 10, 9, 0);
  const types = [];
  for (let i = 0; i < 30; i++) {
    now += 10000;
    types.push(...F.input(s, { keys: 150 }, now).map((e) => e.type)); // 4500 raw in all
  }
  assert.equal(types.filter((t) => t === 'buildday').length, 1);
  assert.deepEqual(s.build, { tier: 1, days: 1 });
  assert.equal(s.today.built, true);
  // The second day completes the Motte.
  now = at(2026, 6, 11, 9, 0);
  s.today.task.done = true;
  const evs = [];
  s.wave.inTier = 7;
  for (let i = 0; i < 20 && s.tier === 0; i++) {
    now += 10000;
    evs.push(...F.input(s, { keys: 150 }, now));
    if (s.today.task) s.today.task.done = true;
  }
  const tierEv = evs.filter((e) => e.type === 'tier');
  assert.deepEqual(tierEv, [{ type: 'tier', tier: 1, name: 'Motte' }]);
  assert.equal(s.tier, 1);
  assert.equal(s.build, null);
  assert.equal(s.wave.inTier, 0);
  // The next tier started the same day gets no credit from that day.
  s.gold = 1e6;
  assert.ok(F.startTier(s));
  assert.deepEqual(s.site, { tier: 2, laid: 1 });
  assert.ok(F.startTier(s) && F.startTier(s));
  assert.deepEqual(s.build, { tier: 2, days: 0 });
  for (let i = 0; i < 5; i++) {
    now += 10000;
    const ev = F.input(s, { keys: 150 }, now);
    assert.equal(ev.filter((e) => e.type === 'buildday' || e.type === 'tier').length, 0);
  }
  assert.deepEqual(s.build, { tier: 2, days: 0 });
  // Nor at its rollover.
  const ev = F.input(s, { keys: 1 }, at(2026, 6, 12, 9));
  assert.equal(ev.filter((e) => e.type === 'buildday').length, 0);
  assert.deepEqual(s.build, { tier: 2, days: 0 });
});

test('paying the last section on a day past 2000 raw actions credits the day at the next call', () => {
  const s = fresh(at(2026, 6, 10, 9));
  s.today.raw = 2100;
  s.gold = 6000;
  assert.ok(F.startTier(s));
  assert.deepEqual(s.build, { tier: 1, days: 0 });
  const ev = F.input(s, {}, at(2026, 6, 10, 9, 1));
  assert.deepEqual(ev.filter((e) => e.type === 'buildday'), [{ type: 'buildday', tier: 1, have: 1, need: 2 }]);
});

test('dayRate averages the last seven finished days with effective actions', () => {
  const s = fresh();
  const cases = [
    // finished days' eff, today's eff, rate
    [[], 3000, 15000],
    [[], 20000, 20000],
    [[0, 0], 3000, 15000],
    [[1000, 0, 3000], 50000, 2000],
    [[9, 9, 9, 9, 9, 7, 7, 7, 7, 7, 7, 7], 0, 7],
    [[100, 200, 300, 400, 500, 600, 700, 800, 0], 0, 500],
  ];
  for (const [days, today, rate] of cases) {
    s.days = days.map((eff) => Object.assign(F.newDay(T0), { eff }));
    s.today.eff = today;
    assert.deepEqual(F.dayRate(s), { eff: rate }, `${days} / ${today}`);
  }
});

test('goldPerKey multiplies market, relics, veins and fame', () => {
  const s = fresh();
  const cases = [
    [() => {}, 1],
    [(x) => setLevels(x, { market: 10 }), 2],
    [(x) => { setLevels(x, { market: 4 }); x.buildings.market.cond = 1; }, 1.2],
    [(x) => { setLevels(x, { market: 4 }); x.buildings.market.cond = 2; }, 1],
    [(x) => { x.fame = 4; }, 1.2],
    [(x) => { x.map.goldBonus = 0.04; x.relics = ['golden-quill']; }, 1.08],
  ];
  for (const [setup, want] of cases) {
    const x = JSON.parse(json(s));
    setup(x);
    assertNear(F.goldPerKey(x), want, String(setup));
  }
});

test('a call without counts decays the typing rate and earns nothing', () => {
  const { s, now } = after(30);
  s.keyRate = 300;
  s.wave.progress = 10;
  F.input(s, {}, now);
  assertNear(s.keyRate, 300 * Math.exp(-1), 'rate decays');
  assert.equal(s.gold, 0);
  assert.equal(s.wave.progress, 10);
});

test('a ruined building takes 2400 effective keys at half share', () => {
  const { s, now } = after(120);
  s.buildings.forge = { lvl: 1, cond: 2, repair: 1200, repairMax: 1200 };
  s.rested = 15000;
  // 1200 raw keys in a fresh minute: 600 + 300 effective, doubled by the pool: 1800.
  F.input(s, { keys: 1200 }, now);
  assertNear(s.buildings.forge.repair, 1200 - 900, 'half of 1800 effective keys');
  assert.equal(s.buildings.forge.cond, 2);
  F.input(s, { keys: 1200 }, now + 60000);
  assert.equal(s.buildings.forge.cond, 0, 'the remaining 300 points are covered');
  assert.equal(s.totals.repaired, 1);
});

test('days roll over once per local day across the clock changes', () => {
  for (const [from, to] of [[at(2026, 3, 27, 12), at(2026, 3, 31, 12)], [at(2026, 10, 23, 12), at(2026, 10, 27, 12)]]) {
    const s = fresh(from);
    const keys = [];
    for (let now = from + 1800000; now <= to; now += 1800000) {
      for (const e of F.input(s, { keys: 1 }, now)) if (e.type === 'day') keys.push(e.summary.key);
    }
    const d = new Date(from);
    const want = [0, 1, 2, 3].map((i) => F.dayKey(new Date(d.getFullYear(), d.getMonth(), d.getDate() + i, 12).getTime()));
    assert.deepEqual(keys, want);
  }
});

test('events of one call come in their fixed order', () => {
  const { findRng } = require('../support');
  const s = fresh(at(2026, 11, 30, 12));
  s.build = { tier: 1, days: 0 };
  s.today.raw = 2500; // a finished day not yet credited
  s.rested = 14000;
  setLevels(s, { market: 1, wall: 1, forge: 1 });
  Object.assign(s.buildings.market, { cond: 1, repair: 10, repairMax: 400 });
  s.rng = findRng((r) => r[2] >= 0.05, 3); // wave 1 (3000 effective actions on the way) brings no loot chest
  const ev = F.input(s, { keys: 2400 }, at(2026, 12, 1, 10));
  const types = ev.map((e) => e.type + (e.type === 'ach' ? ':' + e.id : e.type === 'chestGot' ? ':' + e.why : ''));
  assert.deepEqual(types.slice(0, 7), ['buildday', 'day', 'winter', 'ach:rested', 'repaired', 'wave', 'tier']);
  assert.equal(types[7], 'chestGot:winter', 'the Midwinter gift after the build day');
  assert.ok(types.slice(8).every((t) => t === 'task' || t.startsWith('ach:') || t === 'chestGot:task'), types.join());
  assert.equal(s.tier, 1);
});

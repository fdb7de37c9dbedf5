// Castle rules: plain functions over one JSON game state.
// Nothing here touches the page, a timer or the clock: every time comes in as
// `now` (ms since the epoch) and every random number from `rand(s)`, so the same
// state fed the same inputs plays the same game.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})('Fortress', function (root, need) {
  'use strict';

  const VERSION = 2;
  const UNBOUNDED = Infinity;

  // ---------------------------------------------------------------------------
  // Configuration
  // ---------------------------------------------------------------------------

  const CFG = {
    // activity and gold
    activeDayMin: 2000,
    dayFatigue: [[20000, 1], [60000, 0.4], [120000, 0.15], [UNBOUNDED, 0.03]],
    minuteSoftCap: 600,
    maxPerSecond: 20,
    restedPerHour: 1000,
    restedMax: 15000,
    clickGold: 0.3,
    flowRate: 200,
    rushBonus: 1.5,
    dayGuess: 15000,

    // tiers and buildings
    tiers: [
      { id: 'palisade', name: 'Palisade', cap: 5, cost: 0, days: 0 },
      { id: 'motte', name: 'Motte', cap: 10, cost: 6000, days: 2 },
      { id: 'stone', name: 'Stone Keep', cap: 16, cost: 120000, days: 7, sections: 3 },
      { id: 'fortress', name: 'Fortress', cap: 23, cost: 1200000, days: 21, sections: 4 },
      { id: 'ringwall', name: 'Citadel: Ring Wall', cap: 25, cost: 3000000, days: 11, sections: 3, part: 1 },
      { id: 'towers', name: 'Citadel: Outer Towers', cap: 27, cost: 3000000, days: 11, part: 2 },
      { id: 'spire', name: 'Citadel: Spire', cap: 29, cost: 3000000, days: 11, part: 3 },
      { id: 'citadel', name: 'Citadel', cap: 30, cost: 3000000, days: 12, part: 4 },
    ],
    buildings: {
      market: { name: 'Market', gold: 100, w: 3 },
      barracks: { name: 'Barracks', gold: 150, w: 1 },
      wall: { name: 'Wall', gold: 200, w: 1 },
      forge: { name: 'Forge', gold: 300, w: 1.2 },
      tower: { name: 'Tower', gold: 1000, once: true, tier: 0 },
      stable: { name: 'Stable', gold: 5000, once: true, tier: 1 },
      siege: { name: 'Siege Yard', gold: 20000, once: true, tier: 2 },
      chapel: { name: 'Chapel', gold: 400000, once: true, tier: 3 },
    },
    costGrowth: 1.25,
    costLinear: 1.5,
    buildShare: 0.25,
    buildRamp: 1.3,
    overCap: 2,

    // troops
    units: [
      { id: 'militia', name: 'Militia', gold: 50, power: 1, barracks: 0 },
      { id: 'spear', name: 'Spearman', gold: 200, power: 4, barracks: 2 },
      { id: 'archer', name: 'Archer', gold: 600, power: 12, barracks: 4, needs: 'tower' },
      { id: 'knight', name: 'Knight', gold: 2500, power: 45, barracks: 7, needs: 'stable' },
      { id: 'catapult', name: 'Catapult', gold: 9000, power: 160, barracks: 10, needs: 'siege' },
      { id: 'paladin', name: 'Paladin', gold: 10000, power: 250, barracks: 15, needs: 'chapel', elite: true },
    ],
    levyActions: 300,
    levyTier: 0,
    heroShare: 1.5,
    heroExpect: [1.1, 1.3, 1.5, 1.8],

    // waves and battle
    waveEvery: 1500,
    waveEveryMax: 4000,
    bossEvery: 10,
    bossFactor: 2.0,
    waveFloor: 0.55,
    waveFloorFrom: 10,
    bossFloor: 0.85,
    rampWaves: [40, 150, 300, 450, 80, 80, 80, 300],
    threatTop: 0.65,
    threatLate: 0.0008,
    warnAt: 0.75,
    lootActions: 500,
    bossLoot: 10,
    lootEdge: [1, 0.5, 3],
    gearWave: 0.15,
    bossGear: 1.1,
    fallenWin: 0.02,
    fallenClose: 0.06,
    fallenLose: 0.15,
    fallenMax: 0.15,
    fallenBoss: 2,
    fallenBossMax: 0.3,
    fallenRefund: 0.8,
    noFallCut: 0.5,
    woundWin: 0.1,
    woundedFor: 300,
    frontline: { militia: 1.6, spear: 1.3, archer: 0.9, knight: 0.7, catapult: 0.3, paladin: 0.15 },
    bloodPer: 5,
    buryActions: 2500,
    repairActions: [400, 1200],

    // chests, decorations, merchant, Midwinter
    chestMinutes: 45,
    chestDaily: 6,
    activeMinute: 10,
    foundValue: 1,
    chestOdds: {
      found: [0.6, 0.28, 0.1, 0.02],
      loot: [0.6, 0.28, 0.1, 0.02],
      boss: [0.2, 0.45, 0.3, 0.05],
    },
    chestRolls: [1, 2, 3, 4],
    chestMult: [0.6, 0.6, 0.9, 1.5],
    chestJackpot: { chance: 0.03, factor: 10 },
    chestRepair: 0.9,
    chestRelic: [0, 0.01, 0.1, 0.7],
    decoOdds: [
      [0.85, 0.14, 0.01, 0, 0],
      [0.6, 0.32, 0.07, 0.01, 0],
      [0.3, 0.42, 0.21, 0.06, 0.01],
      [0, 0.3, 0.42, 0.22, 0.06],
    ],
    decoWaves: [0, 15, 40, 80, 130],
    shopActions: 2500,
    tradeCost: 5,
    winter: {
      from: [12, 1],
      to: [1, 6],
      king: [12, 21],
      giftR: 2,
      value: 0.5,
      curio: 0.5,
      kingR: 3,
      kingFactor: 1.2,
      kingFloor: 1,
    },

    // Champion and gear
    gearMult: [0.7, 0.85, 1, 1.2, 1.5],
    gearCap: [1, 2, 3, 4],
    gearAbove: 0.4,
    gearOdds: {
      wave: [0.62, 0.3, 0.07, 0.01],
      boss: [0, 0.45, 0.42, 0.13],
      chest: [
        [0.74, 0.22, 0.033, 0.007],
        [0.4, 0.45, 0.13, 0.02],
        [0.08, 0.4, 0.4, 0.12],
        [0, 0.2, 0.47, 0.33],
      ],
    },
    partOdds: { wave: 0.002, boss: 0.025, chest: [0.0015, 0.003, 0.008, 0.025] },
    partPity: 0.5,
    legendActions: 20000,
    gearChest: [0.5, 0.75, 1, 1],
    setPity: 0.5,
    bagSize: 16,
    scrapActions: [60, 120, 250, 1000, 2500],
    reforgeActions: [0, 0, 0, 4000, 8000],

    // scouting and relics
    relicEvery: 300,
    metersPerTrip: 10,
    tripFatigue: [[30, 1], [90, 0.5], [UNBOUNDED, 0.2]],

    // daily tasks
    taskActions: 1500,
    taskWeek: 5,
  };

  const BUILDING_IDS = Object.keys(CFG.buildings);
  const LEVELED = BUILDING_IDS.reduce((sum, id) => sum + (CFG.buildings[id].w || 0), 0);
  const COND = [1, 0.5, 0];
  const UNIT_BY_ID = Object.fromEntries(CFG.units.map((u) => [u.id, u]));
  const LAST_TIER = CFG.tiers.length - 1;
  const CHEST_ROLL_ACTIONS = 280;
  const STEAL_SHARE = 0.1;
  const WIN_EXPONENT = 3;
  const WEAKENED = 0.7;
  const LOSS_WOUNDED = 0.2;
  const WOUND_MAX = 0.3;
  const LOOT_CHEST = 0.05;
  const DAMAGE_ODDS = 0.6;
  const DAMAGE_CHANCE = 0.3;
  const UNDERDOG_ODDS = 0.3;
  const DAYS_KEPT = 14;
  const MINUTE_STEPS = [[CFG.minuteSoftCap, 1], [UNBOUNDED, 0.5]];
  const MAP_TILES = 64;

  // ---------------------------------------------------------------------------
  // Small helpers
  // ---------------------------------------------------------------------------

  const own = (obj, key) => obj != null && Object.prototype.hasOwnProperty.call(obj, key);
  const round = (x) => Math.round(x);
  const count = (x) => (typeof x === 'number' && Number.isFinite(x) && x > 0 ? x : 0);
  const isIndex = (i, len) => Number.isInteger(i) && i >= 0 && i < len;
  const sumValues = (rec) => Object.values(rec).reduce((a, b) => a + b, 0);
  const pick = (s, list) => list[Math.floor(rand(s) * list.length)];

  // Walks a list of weights with one draw: the first index whose share the
  // draw falls into, the last index for whatever is left over.
  function drawIndex(s, weights) {
    let x = rand(s);
    let r = 0;
    while (r < weights.length - 1 && x >= weights[r]) {
      x -= weights[r];
      r += 1;
    }
    return r;
  }

  // Value of N actions' worth of gold at the current gold per key and tier.
  const actionsGold = (s, n) => round(n * goldPerKey(s) * (1 + s.tier));

  // ---------------------------------------------------------------------------
  // Generator and calendar
  // ---------------------------------------------------------------------------

  // mulberry32 with its whole state in s.rng.
  function rand(s) {
    s.rng = (s.rng + 0x6d2b79f5) >>> 0;
    let t = s.rng;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }

  function seedOf(seed) {
    const n = Number(seed);
    const u = Number.isFinite(n) ? Math.trunc(n) % 4294967296 >>> 0 : 0;
    return u === 0 ? 1 : u;
  }

  // The local day of the last `now` seen, with its key and ISO week, so that
  // the calls within one day make no Date objects.
  const calendar = { from: 1, to: 0, key: 0, week: '' };

  function localDay(now) {
    if (now >= calendar.from && now < calendar.to) return calendar;
    const d = new Date(now);
    calendar.from = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
    calendar.to = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime();
    calendar.key = d.getFullYear() * 10000 + (d.getMonth() + 1) * 100 + d.getDate();
    calendar.week = weekOf(d);
    return calendar;
  }

  const dayKey = (now) => localDay(now).key;
  const isoWeek = (now) => localDay(now).week;

  const mondayIndex = (d) => (d.getDay() + 6) % 7;

  function weekOf(d) {
    const thursday = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 3 - mondayIndex(d));
    const year = thursday.getFullYear();
    const jan4 = new Date(year, 0, 4);
    const firstThursday = new Date(year, 0, 4 + 3 - mondayIndex(jan4));
    const week = 1 + Math.round((thursday - firstThursday) / (7 * 86400000));
    return year + '-W' + String(week).padStart(2, '0');
  }

  function season(now) {
    const { from, to, king } = CFG.winter;
    const md = dayKey(now) % 10000;
    if (md > to[0] * 100 + to[1] && md < from[0] * 100 + from[1]) return null;
    const d = new Date(now);
    const m = d.getMonth() + 1;
    const day = d.getDate();
    const on = (m === from[0] && day >= from[1]) || (m === to[0] && day <= to[1]);
    if (!on) return null;
    const year = m === from[0] ? d.getFullYear() : d.getFullYear() - 1;
    return {
      year,
      king: m !== king[0] || day >= king[1],
      end: new Date(year + 1, to[0] - 1, to[1] + 1).getTime(),
    };
  }

  function skyPhase(now, lat = 51, lon = 10) {
    const rad = Math.PI / 180;
    const d = new Date(now);
    const dayOfYear =
      Math.round((Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate()) - Date.UTC(d.getUTCFullYear(), 0, 1)) / 86400000) + 1;
    const decl = -23.44 * Math.cos(((360 / 365) * (dayOfYear + 10)) * rad);
    const hours = d.getUTCHours() + d.getUTCMinutes() / 60 + lon / 15;
    const hourAngle = (hours - 12) * 15;
    const elev =
      Math.asin(
        Math.sin(lat * rad) * Math.sin(decl * rad) + Math.cos(lat * rad) * Math.cos(decl * rad) * Math.cos(hourAngle * rad)
      ) / rad;
    if (elev > 4) return 'day';
    if (elev > -6) return 'dusk';
    return 'night';
  }

  // The effective part of `amount` laid along a step table from position `done`.
  function piecewise(steps, done, amount) {
    let pos = done;
    let left = amount;
    let sum = 0;
    for (let i = 0; i < steps.length; i++) {
      const limit = steps[i][0];
      const factor = steps[i][1];
      if (left <= 0) break;
      if (limit <= pos) continue;
      const take = Math.min(left, limit - pos);
      sum += take * factor;
      pos += take;
      left -= take;
    }
    return sum;
  }

  function newDay(now) {
    return {
      key: dayKey(now), raw: 0, keys: 0, clicks: 0, meters: 0, trips: 0, eff: 0,
      waves: 0, won: 0, chests: 0, earned: 0, repaired: 0, relics: [],
    };
  }

  function newWeek(now) {
    return { id: isoWeek(now), actions: 0, bosses: 0, tasks: 0 };
  }

  // ---------------------------------------------------------------------------
  // Game state
  // ---------------------------------------------------------------------------

  function newBuildings() {
    const out = {};
    for (const id of BUILDING_IDS) out[id] = { lvl: 0, cond: 0, repair: 0 };
    return out;
  }

  function create(seed, now) {
    const s = {
      v: VERSION,
      rng: seedOf(seed),
      created: now,
      lastInput: now,
      gold: 0,
      tier: 0,
      build: null,
      site: null,
      buildings: newBuildings(),
      troops: { militia: 3 },
      wounded: [],
      wave: { n: 1, inTier: 0, progress: 0, weakened: false, maxWon: 0, bossesWon: 0 },
      rested: 3000,
      keyRate: 0,
      minute: { key: 0, raw: 0 },
      today: null,
      days: [],
      week: null,
      chest: { mins: 0, queue: [] },
      relics: [],
      relicSince: 0,
      curios: {},
      deco: Object.assign({}, DECO_START),
      hero: null,
      winter: null,
      map: null,
      fame: 0,
      prestiges: 0,
      totals: { keys: 0, clicks: 0, meters: 0, eff: 0, waves: 0, won: 0, bosses: 0, chests: 0, repaired: 0 },
      ach: {},
      settings: { repairFirst: false },
    };
    s.map = makeMap(s);
    s.today = newDay(now);
    s.week = newWeek(now);
    pickTask(s);
    newHero(s, 0, ['weapon', 'armor']);
    earnChest(s, [], 'gift', 1);
    return s;
  }

  // ---------------------------------------------------------------------------
  // Activity input and gold
  // ---------------------------------------------------------------------------

  const fameMult = (s) => 1 + 0.05 * (s.fame || 0);

  function goldPerKey(s) {
    return (1 + 0.1 * eff(s, 'market')) * (1 + relicFx(s, 'gold') + (s.map ? s.map.goldBonus : 0)) * fameMult(s);
  }

  function dayRate(s) {
    const done = s.days.filter((d) => d.eff > 0).slice(-7);
    if (done.length) return { eff: done.reduce((a, d) => a + d.eff, 0) / done.length };
    return { eff: Math.max(CFG.dayGuess, s.today.eff) };
  }

  function rollDay(s, now, ev) {
    const week = isoWeek(now);
    if (s.week.id !== week) s.week = newWeek(now);
    if (s.today.key === dayKey(now)) return;
    s.days.push(s.today);
    if (s.days.length > DAYS_KEPT) s.days.shift();
    buildDay(s, s.today, ev);
    ev.push({ type: 'day', summary: s.today });
    s.today = newDay(now);
    pickTask(s);
  }

  function buildDay(s, d, ev) {
    if (!s.build || d.built || d.raw < CFG.activeDayMin) return;
    d.built = true;
    s.build.days += 1;
    const need = CFG.tiers[s.build.tier].days;
    if (s.build.days < need) {
      ev.push({ type: 'buildday', tier: s.build.tier, have: s.build.days, need });
      return;
    }
    s.tier = s.build.tier;
    s.build = null;
    s.wave.inTier = 0;
    ev.push({ type: 'tier', tier: s.tier, name: CFG.tiers[s.tier].name });
  }

  function input(s, inp, now) {
    const ev = [];
    rollDay(s, now, ev);
    const sea = season(now);
    winterDay(s, sea, ev);

    const dt = Math.max(0.001, (now - s.lastInput) / 1000);
    if (dt > 3600) {
      s.rested = Math.min(CFG.restedMax, s.rested + CFG.restedPerHour * Math.floor(dt / 3600));
      if (s.rested >= CFG.restedMax) unlock(s, 'rested', ev, now);
    }

    let keys = count(inp && inp.keys);
    let clicks = count(inp && inp.clicks);
    const meters = count(inp && inp.meters);
    const limit = CFG.maxPerSecond * Math.min(dt, 120);
    if (keys + clicks > limit) {
      const f = limit / (keys + clicks);
      keys *= f;
      clicks *= f;
    }
    const raw = keys + clicks;

    const span = Math.min(dt, 60);
    const rate = (keys / span) * 60;
    if (dt > 60) s.keyRate = rate;
    else s.keyRate += (1 - Math.exp(-span / 30)) * (rate - s.keyRate);

    const minuteKey = Math.floor(now / 60000);
    if (s.minute.key !== minuteKey) s.minute = { key: minuteKey, raw: 0 };
    let effAll = piecewise(MINUTE_STEPS, s.minute.raw, raw);
    s.minute.raw += raw;
    effAll = raw > 0 ? (effAll * piecewise(CFG.dayFatigue, s.today.raw, raw)) / raw : 0;
    const bonus = Math.min(s.rested, effAll);
    s.rested -= bonus;
    effAll += bonus;
    const effKeys = raw > 0 ? (keys * effAll) / raw : 0;
    const effClicks = raw > 0 ? (clicks * effAll) / raw : 0;

    const fire = s.keyRate >= CFG.flowRate;
    let earning = effKeys + effClicks * CFG.clickGold;
    const damaged = anyDamaged(s);
    if (damaged) {
      earning -= repair(s, effKeys * (s.settings.repairFirst ? 1 : 0.5), ev);
    }
    s.gold += earning * goldPerKey(s) * (fire ? CFG.rushBonus + relicFx(s, 'rush') : 1);
    if (fire) s.today.fire = (s.today.fire || 0) + Math.min(dt, 60) / 60;

    s.totals.eff += effAll;
    returnWounded(s);
    if (s.blood > 0) s.blood = Math.max(0, s.blood - effAll / CFG.buryActions);
    levy(s, effAll);
    chests(s, ev);
    scout(s, meters, ev);
    // Only a fight damages a building, so a castle undamaged above is no armistice.
    if (!(damaged && armistice(s))) {
      s.wave.progress += effAll;
      while (s.wave.progress >= waveEvery(s)) {
        s.wave.progress -= waveEvery(s);
        fight(s, ev);
      }
    }

    const t = s.today;
    t.raw += raw;
    t.keys += keys;
    t.clicks += clicks;
    t.meters += meters;
    t.eff += effAll;
    s.totals.keys += keys;
    s.totals.clicks += clicks;
    s.totals.meters += meters;
    s.week.actions += raw;

    buildDay(s, s.today, ev);
    if (sea) winterGift(s, ev);
    checkTask(s, ev);
    checkAch(s, now, ev);
    s.lastInput = now;
    return ev;
  }

  // ---------------------------------------------------------------------------
  // Tiers and buildings
  // ---------------------------------------------------------------------------

  function eff(s, id) {
    const b = s.buildings[id];
    return b ? b.lvl * COND[b.cond] : 0;
  }

  const cap = (s) => CFG.tiers[s.tier].cap;

  function sectionCost(s) {
    const next = CFG.tiers[s.tier + 1];
    return next ? round(next.cost / (next.sections || 1)) : 0;
  }

  function canStartTier(s) {
    return s.tier < LAST_TIER && !s.build && s.gold >= sectionCost(s);
  }

  function startTier(s) {
    if (!canStartTier(s)) return false;
    const next = CFG.tiers[s.tier + 1];
    s.gold -= sectionCost(s);
    const laid = (s.site ? s.site.laid : 0) + 1;
    if (laid >= (next.sections || 1)) {
      s.site = null;
      s.build = { tier: s.tier + 1, days: 0 };
    } else {
      s.site = { tier: s.tier + 1, laid };
    }
    return true;
  }

  function levelFactor(s, def, lvl) {
    const base = Math.pow(CFG.costGrowth, lvl) + CFG.costLinear * lvl;
    if (def.once) return base;
    const L = lvl + 1;
    const over = Math.max(0, L - cap(s));
    const band = L - over;
    const t = CFG.tiers.findIndex((x) => x.cap >= band);
    const lo = t > 0 ? CFG.tiers[t - 1].cap : 0;
    const n = CFG.tiers[t].cap - lo;
    const nextCost = (CFG.tiers[t + 1] || CFG.tiers[t]).cost;
    const pool = (CFG.buildShare * nextCost * def.w) / LEVELED / def.gold;
    const ramp = (pool * Math.pow(CFG.buildRamp, band - lo - 1) * (CFG.buildRamp - 1)) / (Math.pow(CFG.buildRamp, n) - 1);
    return Math.max(base, ramp) * Math.pow(CFG.overCap, over);
  }

  // Building ids are strings; anything else (an array that prints as an id, say) is unknown.
  const isBuildingId = (id) => typeof id === 'string' && own(CFG.buildings, id);

  function buildingCost(s, id) {
    if (!isBuildingId(id) || !own(s.buildings, id)) return null;
    const def = CFG.buildings[id];
    return { gold: round(def.gold * levelFactor(s, def, s.buildings[id].lvl) * (1 - relicFx(s, 'build'))) };
  }

  function onceOpen(s, id) {
    if (!isBuildingId(id)) return false;
    const def = CFG.buildings[id];
    return s.tier >= (def.once ? def.tier : 0);
  }

  function canBuild(s, id) {
    if (!isBuildingId(id) || !own(s.buildings, id)) return false;
    const b = s.buildings[id];
    if (b.cond > 0) return false;
    if (CFG.buildings[id].once && (b.lvl >= 1 || !onceOpen(s, id))) return false;
    return s.gold >= buildingCost(s, id).gold;
  }

  function build(s, id) {
    if (!canBuild(s, id)) return false;
    s.gold -= buildingCost(s, id).gold;
    s.buildings[id].lvl += 1;
    s.today.builds = (s.today.builds || 0) + 1;
    return true;
  }

  const PRESTIGE_KEEPS = new Set([
    'relics', 'map', 'totals', 'ach', 'days', 'today', 'week', 'settings',
    'rng', 'created', 'chest', 'curios', 'deco', 'winter', 'hero', 'exp',
  ]);

  function prestige(s, now) {
    if (s.tier < LAST_TIER) return false;
    const fame = (s.fame || 0) + 1 + Math.floor(s.wave.bossesWon / 10);
    const prestiges = (s.prestiges || 0) + 1;
    const fresh = create(1, now);
    for (const key of Object.keys(fresh)) {
      if (!PRESTIGE_KEEPS.has(key)) s[key] = fresh[key];
    }
    s.prestiges = prestiges;
    s.fame = fame;
    const lv = gearBase(s);
    if (s.hero) {
      for (const it of Object.values(s.hero.eq)) if (it) it.lv = lv;
      for (const it of s.hero.bag) it.lv = lv;
    }
    return true;
  }

  // ---------------------------------------------------------------------------
  // Troops and strength
  // ---------------------------------------------------------------------------

  // A unit given by id or as a row of the unit table; anything else is no unit.
  const unitOf = (u) => (typeof u === 'string' ? (own(UNIT_BY_ID, u) ? UNIT_BY_ID[u] : null) : CFG.units.includes(u) ? u : null);

  function unitCost(s, u) {
    const d = unitOf(u);
    return d ? round(d.gold * (1 - relicFx(s, 'train'))) : 0;
  }

  function unitUnlocked(s, u) {
    const d = unitOf(u);
    if (!d || s.buildings.barracks.lvl < d.barracks) return false;
    if (!d.needs) return true;
    const b = s.buildings[d.needs];
    return !!b && b.lvl >= 1 && b.cond < 2;
  }

  const slots = (s) => 10 + 5 * eff(s, 'barracks') + (s.map ? s.map.slotBonus : 0);

  function troopCount(s) {
    let n = sumValues(s.troops);
    for (const g of s.wounded) n += sumValues(g.troops);
    return n;
  }

  // First unit type in table order with healthy troops and less power than `power`.
  function weakerThan(s, power) {
    return CFG.units.find((u) => (s.troops[u.id] || 0) > 0 && u.power < power) || null;
  }

  function addTroop(s, u, n) {
    s.troops[u.id] = (s.troops[u.id] || 0) + n;
  }

  function train(s, unitId, n = 1) {
    const u = typeof unitId === 'string' ? unitOf(unitId) : null;
    if (!u || !unitUnlocked(s, u)) return 0;
    if (!Number.isInteger(n) || n < 1 || n > 1e6) return 0;
    const price = unitCost(s, u);
    let trained = 0;
    while (trained < n && s.gold >= price) {
      if (troopCount(s) >= slots(s)) {
        const weak = weakerThan(s, u.power);
        if (!weak) break;
        s.troops[weak.id] -= 1;
      }
      s.gold -= price;
      addTroop(s, u, 1);
      trained += 1;
    }
    if (trained) s.today.trained = (s.today.trained || 0) + trained;
    return trained;
  }

  function autoTrain(s) {
    let trained = 0;
    for (let pass = 0; pass < 200; pass++) {
      const open = CFG.units.filter((u) => unitUnlocked(s, u));
      if (!open.length) break;
      const best = open.slice().reverse().find((u) => s.gold >= unitCost(s, u));
      if (!best) break;
      if (troopCount(s) >= slots(s)) {
        const weakest = CFG.units.find((u) => (s.troops[u.id] || 0) > 0);
        if (!weakest || weakest.power >= best.power) break;
        if (s.gold < 3 * unitCost(s, best)) break;
        s.troops[weakest.id] -= 1;
      }
      s.gold -= unitCost(s, best);
      addTroop(s, best, 1);
      trained += 1;
    }
    if (trained) s.today.trained = (s.today.trained || 0) + trained;
  }

  function returnWounded(s) {
    if (!s.wounded.length) return;
    const stay = [];
    for (const g of s.wounded) {
      if (g.back <= s.totals.eff) {
        for (const id of Object.keys(g.troops)) s.troops[id] = (s.troops[id] || 0) + g.troops[id];
      } else stay.push(g);
    }
    s.wounded = stay;
  }

  function levy(s, effAll) {
    s.levy = (s.levy || 0) + effAll;
    while (s.levy >= CFG.levyActions) {
      s.levy -= CFG.levyActions;
      if (s.tier <= CFG.levyTier && troopCount(s) < slots(s)) addTroop(s, UNIT_BY_ID.militia, 1);
    }
  }

  function troopRaw(s) {
    let sum = 0;
    for (const u of CFG.units) sum += (s.troops[u.id] || 0) * u.power;
    return sum * (1 + gearFx(s, 'troopPow'));
  }

  function heroAway(s) {
    const run = s.exp && s.exp.run;
    return !!(run && Array.isArray(run.party) && run.party.includes('hero'));
  }

  function heroRaw(s, boss) {
    if (!s.hero || heroAway(s)) return 0;
    let sum = 0;
    for (const it of Object.values(s.hero.eq)) if (it) sum += gearPower(it, s);
    return sum * (1 + gearFx(s, 'heroPow') + (boss ? gearFx(s, 'bossPow') : 0));
  }

  function powerMult(s) {
    return (
      (1 + 0.08 * eff(s, 'wall')) *
      (1 + 0.05 * eff(s, 'forge')) *
      (1 + relicFx(s, 'power')) *
      fameMult(s) *
      (s.exp && s.exp.free ? 1.1 : 1)
    );
  }

  const power = (s, boss) => (troopRaw(s) + heroRaw(s, boss)) * powerMult(s);
  const heroPower = (s, boss) => heroRaw(s, boss) * powerMult(s);
  const heroExpect = (t) => CFG.heroExpect[Math.min(t, 3)];

  function tierPower(t) {
    const c = CFG.tiers[t].cap;
    let best = 0;
    for (const u of CFG.units) {
      const needTier = u.needs ? CFG.buildings[u.needs].tier : 0;
      if (!u.elite && u.barracks <= c && needTier <= t) best = Math.max(best, u.power);
    }
    return (10 + 5 * c) * best * (1 + 0.08 * c) * (1 + 0.05 * c) * (1 + heroExpect(t));
  }

  function gearBase(s) {
    let raw = 0;
    const add = (rec) => {
      for (const id of Object.keys(rec)) if (own(UNIT_BY_ID, id)) raw += rec[id] * UNIT_BY_ID[id].power;
    };
    add(s.troops);
    for (const g of s.wounded) add(g.troops);
    return (Math.max(1, raw) * CFG.heroShare) / 6;
  }

  const edge = (s) => power(s) / tierPower(s.tier);

  function tierStep(s) {
    if (s.build) return { kind: 'days', tier: s.build.tier, have: s.build.days, need: CFG.tiers[s.build.tier].days };
    const next = CFG.tiers[s.tier + 1];
    if (!next) return null;
    const need = sectionCost(s);
    return {
      kind: 'tier', tier: s.tier + 1, have: Math.min(s.gold, need), need,
      part: (s.site ? s.site.laid : 0) + 1, parts: next.sections || 1,
    };
  }

  function buyStep(s, id, target) {
    const b = s.buildings[id];
    if (b.cond > 0) {
      const need = b.repairMax != null ? b.repairMax : b.repair;
      return { kind: 'repair', id, have: need - b.repair, need };
    }
    const need = buildingCost(s, id).gold;
    const step = { kind: 'build', id, lvl: b.lvl + 1, have: Math.min(s.gold, need), need };
    if (target != null) step.target = target;
    return step;
  }

  function nextGoal(s) {
    const locked = CFG.units.find((u) => !unitUnlocked(s, u));
    if (!locked) {
      const step = tierStep(s);
      return step ? { reward: 'tier', step } : null;
    }
    const steps = [];
    if (locked.needs) {
      const b = s.buildings[locked.needs];
      if (b.lvl === 0 || b.cond >= 2) steps.push(onceOpen(s, locked.needs) ? buyStep(s, locked.needs) : tierStep(s));
    }
    if (s.buildings.barracks.lvl < locked.barracks) {
      steps.push(locked.barracks > cap(s) ? tierStep(s) : buyStep(s, 'barracks', locked.barracks));
    }
    const real = steps.filter(Boolean);
    if (!real.length) return null;
    const tierLike = real.find((st) => st.kind === 'tier' || st.kind === 'days');
    if (tierLike) return { reward: locked.id, step: tierLike };
    let best = real[0];
    for (const st of real.slice(1)) if (st.need - st.have < best.need - best.have) best = st;
    return { reward: locked.id, step: best };
  }

  // ---------------------------------------------------------------------------
  // Waves and battle
  // ---------------------------------------------------------------------------

  const waveEvery = (s) => Math.min(CFG.waveEveryMax, CFG.waveEvery + 20 * (s.wave.n - 1));
  const isBoss = (n) => n % CFG.bossEvery === 0;

  function threat(s) {
    const t = s.tier;
    const k = s.wave.inTier;
    const top = CFG.threatTop;
    const start = t === 0 ? 4 / tierPower(0) : (top * tierPower(t - 1)) / tierPower(t);
    let share = start + (top - start) * Math.min(1, Math.pow(k / CFG.rampWaves[t], 2));
    if (t === LAST_TIER) share += CFG.threatLate * Math.max(0, k - CFG.rampWaves[t]);
    return share;
  }

  const tierThreat = (s) => tierPower(s.tier) * threat(s);

  function waveStrength(s, n) {
    const base = tierThreat(s);
    let w;
    if (isBoss(n)) {
      const frost = !!s.wave.frost;
      const k = CFG.winter;
      w = Math.max(base * CFG.bossFactor * (frost ? k.kingFactor : 1), power(s) * (frost ? k.kingFloor : CFG.bossFloor));
    } else {
      w = n >= CFG.waveFloorFrom ? Math.max(base, power(s) * CFG.waveFloor) : base;
    }
    return s.wave.weakened ? w * WEAKENED : w;
  }

  const winChance = (W, K) => (K <= 0 ? 0 : 1 / (1 + Math.pow(W / K, WIN_EXPONENT)));

  function fallenShare(s, won, boss, close) {
    let share = CFG.fallenLose;
    if (won) {
      share = Math.min(CFG.fallenMax, CFG.fallenWin + CFG.fallenClose * close);
      if (gearFx(s, 'noFall')) share *= CFG.noFallCut;
    }
    if (boss) share = Math.min(CFG.fallenBossMax, share * CFG.fallenBoss);
    return share;
  }

  function casualties(s, share, fatal) {
    const out = {};
    for (const u of CFG.units) {
      const have = s.troops[u.id] || 0;
      if (have <= 0 || (fatal && u.elite)) continue;
      const x = have * share * CFG.frontline[u.id];
      let lost = Math.floor(x);
      if (rand(s) < x - Math.floor(x)) lost += 1;
      lost = Math.min(lost, have);
      if (lost > 0) {
        s.troops[u.id] = have - lost;
        out[u.id] = lost;
      }
    }
    return out;
  }

  function wound(s, troops) {
    if (Object.keys(troops).length) s.wounded.push({ back: s.totals.eff + CFG.woundedFor, troops });
  }

  const damagedList = (s) => BUILDING_IDS.filter((id) => s.buildings[id] && s.buildings[id].cond > 0);
  const builtList = (s) => BUILDING_IDS.filter((id) => s.buildings[id] && s.buildings[id].lvl > 0);

  function anyDamaged(s) {
    for (const id of BUILDING_IDS) {
      const b = s.buildings[id];
      if (b && b.cond > 0) return true;
    }
    return false;
  }

  function armistice(s) {
    let built = 0;
    let damaged = 0;
    for (const id of BUILDING_IDS) {
      const b = s.buildings[id];
      if (!b) continue;
      if (b.lvl > 0) built += 1;
      if (b.cond > 0) damaged += 1;
    }
    return built >= 2 && 2 * damaged >= built;
  }

  function warning(s) {
    return s.wave.n > 1 && !armistice(s) && s.wave.progress >= CFG.warnAt * waveEvery(s);
  }

  function damage(s, n, ev) {
    const hit = [];
    for (let i = 0; i < n; i++) {
      const cands = BUILDING_IDS.filter((id) => s.buildings[id].lvl > 0 && s.buildings[id].cond < 2);
      if (!cands.length) break;
      const id = cands[Math.floor(rand(s) * cands.length)];
      const b = s.buildings[id];
      b.cond += 1;
      b.repair = b.repairMax = CFG.repairActions[b.cond - 1];
      hit.push(id);
    }
    return hit;
  }

  function repair(s, points, ev) {
    const order = damagedList(s).sort((a, b) => (a === 'wall' ? -1 : b === 'wall' ? 1 : 0));
    let used = 0;
    for (const id of order) {
      const left = points - used;
      if (left <= 0) break;
      const b = s.buildings[id];
      const take = Math.min(b.repair, left);
      b.repair -= take;
      used += take;
      if (b.repair <= 0.0001) {
        b.cond = 0;
        b.repair = 0;
        s.today.repaired += 1;
        s.totals.repaired += 1;
        ev.push({ type: 'repaired', id });
      }
    }
    return used;
  }

  function lootMult(s) {
    const [div, lo, hi] = CFG.lootEdge;
    return Math.max(lo, Math.min(hi, edge(s) / div)) * (1 + relicFx(s, 'loot'));
  }

  const stealShare = () => STEAL_SHARE;

  function fightWon(s, ev, e, ctx) {
    const { n, boss, frost, close, fallen } = ctx;
    if (n > 1) {
      e.wounded = casualties(s, Math.min(WOUND_MAX, CFG.woundWin * close), false);
      wound(s, e.wounded);
    }
    let loot = round(
      CFG.lootActions * (boss ? CFG.bossLoot * (1 + gearFx(s, 'bossLoot')) : 1) * goldPerKey(s) * lootMult(s)
    );
    if (boss) e.gear = gainGear(s, rollGear(s, CFG.gearOdds.boss, CFG.bossGear));
    else if (n > 1 && rand(s) < CFG.gearWave * (1 + gearFx(s, 'drop'))) e.gear = gainGear(s, rollGear(s, CFG.gearOdds.wave));
    if (n > 1) {
      const part = rollPart(s, boss ? 'boss' : 'wave');
      if (part) e.part = part;
    }
    let refund = 0;
    for (const id of Object.keys(fallen)) refund += unitCost(s, id) * fallen[id];
    loot += round(CFG.fallenRefund * refund);
    s.gold += loot;
    e.loot = loot;
    s.wave.maxWon = Math.max(s.wave.maxWon, n);
    if (boss) {
      s.wave.bossesWon += 1;
      s.week.bosses += 1;
      s.totals.bosses += 1;
      if (frost) {
        if (s.winter) s.winter.king = true;
        s.wave.frost = false;
        e.crown = addDeco(s, DECO_BY_ID['c-crown']);
        earnChest(s, ev, 'winter', CFG.winter.kingR);
        unlock(s, 'frost-king', ev);
      }
    }
    if (n > 1 && e.p < UNDERDOG_ODDS) unlock(s, 'underdog', ev);
    if (boss) earnChest(s, ev, 'boss');
    else if (rand(s) < LOOT_CHEST) earnChest(s, ev, 'loot');
    if (boss) e.damaged = damage(s, 1, ev);
    else if (e.p < DAMAGE_ODDS && rand(s) < DAMAGE_CHANCE) e.damaged = damage(s, 1, ev);
    s.totals.won += 1;
    s.today.won += 1;
  }

  function fightLost(s, ev, e) {
    const stolen = round(Math.min(s.gold * STEAL_SHARE, 2 * waveEvery(s) * goldPerKey(s)));
    s.gold -= stolen;
    e.stolen = stolen;
    const hurt = {};
    for (const id of Object.keys(s.troops)) {
      const n = Math.floor(s.troops[id] * LOSS_WOUNDED);
      if (n > 0) {
        s.troops[id] -= n;
        hurt[id] = n;
      }
    }
    wound(s, hurt);
    e.wounded = hurt;
    e.damaged = damage(s, 1 + Math.floor(rand(s) * 3), ev);
    s.wave.weakened = true;
  }

  function fight(s, ev) {
    const n = s.wave.n;
    const boss = isBoss(n);
    const frost = boss && !!s.wave.frost;
    const W = waveStrength(s, n) * (0.85 + 0.3 * rand(s));
    const K = power(s, boss);
    const p = n === 1 ? 1 : winChance(W, K);
    const won = rand(s) < p;
    const e = {
      type: 'wave', n, boss, frost, W: round(W), K: round(K), p, won,
      loot: 0, stolen: 0, damaged: [], fallen: {}, wounded: {},
    };
    s.wave.weakened = false;
    const close = K > 0 ? Math.pow(W / K, 2) : UNBOUNDED;
    if (n > 1) {
      e.fallen = casualties(s, fallenShare(s, won, boss, close), true);
      const fell = sumValues(e.fallen);
      if (fell > 0) {
        s.blood = Math.min(1, (s.blood || 0) + Math.max(0.1, (CFG.bloodPer * fell) / (troopCount(s) + fell)));
        s.totals.fallen = (s.totals.fallen || 0) + fell;
      }
    }
    if (won) fightWon(s, ev, e, { n, boss, frost, close, fallen: e.fallen });
    else fightLost(s, ev, e);
    s.wave.n += 1;
    s.wave.inTier += 1;
    s.totals.waves += 1;
    s.today.waves += 1;
    ev.push(e);
  }

  function preview(s) {
    const n = s.wave.n;
    const boss = isBoss(n);
    const W = waveStrength(s, n);
    const K = power(s, boss);
    const arm = armistice(s);
    return {
      wave: n, boss, W, K,
      p: n === 1 ? 1 : winChance(W, K),
      hero: heroPower(s, boss),
      left: arm ? null : waveEvery(s) - s.wave.progress,
      every: waveEvery(s),
      armistice: arm,
      warning: warning(s),
      bossIn: (CFG.bossEvery - (n % CFG.bossEvery)) % CFG.bossEvery,
      frost: !!s.wave.frost,
      flow: s.keyRate >= CFG.flowRate,
      goldPerKey: goldPerKey(s),
      slots: slots(s),
      troops: troopCount(s),
      damaged: damagedList(s),
      tier: CFG.tiers[s.tier].name,
      build: s.build,
    };
  }

  function dayGold(s, r = dayRate(s)) {
    const n = isBoss(s.wave.n) ? s.wave.n + 1 : s.wave.n;
    const p = winChance(waveStrength(s, n), power(s));
    const every = waveEvery(s);
    const g = goldPerKey(s);
    const b = CFG.bossEvery;
    const loot = ((CFG.lootActions * (b - 1 + CFG.bossLoot)) / b) * g * lootMult(s);
    const stolen = Math.min(s.gold * STEAL_SHARE, 2 * every * g);
    return g * r.eff + (r.eff / every) * (p * loot - (1 - p) * stolen);
  }

  // Gold per day gained by one more level of a building, measured by raising
  // the level (and filling new Barracks slots) and putting everything back.
  function buildGain(s, id) {
    if (!isBuildingId(id) || !own(s.buildings, id)) return 0;
    const r = dayRate(s);
    const before = dayGold(s, r);
    const b = s.buildings[id];
    const oldTroops = Object.assign({}, s.troops);
    const fill = id === 'barracks' ? troopCount(s) + 5 - slots(s) : 0;
    b.lvl += 1;
    if (fill > 0) {
      const best = CFG.units.filter((u) => unitUnlocked(s, u)).pop();
      if (best) addTroop(s, best, fill);
    }
    const after = dayGold(s, r);
    b.lvl -= 1;
    s.troops = oldTroops;
    return after - before;
  }

  // ---------------------------------------------------------------------------
  // Chests, decorations and the merchant
  // ---------------------------------------------------------------------------

  const RARITY = ['Common', 'Uncommon', 'Rare', 'Epic', 'Legendary'];

  const SLOTS = [
    { id: 'banner', name: 'Banner' },
    { id: 'roof', name: 'Roofs' },
    { id: 'yard', name: 'Courtyard' },
    { id: 'pet', name: 'Animal' },
    { id: 'gate', name: 'Gate' },
    { id: 'clearing', name: 'Clearing' },
  ];

  const DECO_START = { banner: 'b-red', roof: 'r-red', yard: 'y-well', pet: null, gate: null, clearing: null };

  // id, slot, rarity, name, delivery (null for starting and Midwinter pieces), icon when not the id
  const DECO_ROWS = [
    ['b-red', 'banner', -1, 'Red Banner', null],
    ['b-blue', 'banner', 0, 'Blue Banner', 0],
    ['b-green', 'banner', 0, 'Green Banner', 1],
    ['b-black', 'banner', 0, 'Black Banner', 2],
    ['b-white', 'banner', 1, 'White Banner', 0],
    ['b-stripe', 'banner', 1, 'Striped Banner', 3],
    ['b-check', 'banner', 2, 'Chequered Banner', 1],
    ['b-purple', 'banner', 2, 'Royal Purple', 4],
    ['b-dragon', 'banner', 4, 'Dragon Banner', 2],
    ['r-red', 'roof', -1, 'Red Tiles', null],
    ['r-slate', 'roof', 0, 'Slate', 0],
    ['r-blue', 'roof', 1, 'Blue Tiles', 1],
    ['r-copper', 'roof', 1, 'Green Copper', 2],
    ['r-purple', 'roof', 2, 'Purple Tiles', 3],
    ['r-gold', 'roof', 3, 'Golden Roofs', 1],
    ['y-well', 'yard', -1, 'Well', null],
    ['y-dummy', 'yard', 0, 'Training Dummy', 0],
    ['y-apple', 'yard', 0, 'Apple Tree', 1],
    ['y-fire', 'yard', 1, 'Bonfire', 1],
    ['y-maypole', 'yard', 1, 'Maypole', 2],
    ['y-fountain', 'yard', 2, 'Fountain', 0],
    ['y-knight', 'yard', 2, 'Knight Statue', 3],
    ['y-golden', 'yard', 3, 'Golden Statue', 2],
    ['y-bones', 'yard', 4, 'Dragon Bones', 3],
    ['p-goose', 'pet', 0, 'Goose', 0],
    ['p-pig', 'pet', 0, 'Pig', 1],
    ['p-goat', 'pet', 0, 'Goat', 2],
    ['p-dog', 'pet', 1, 'Dog', 0],
    ['p-cat', 'pet', 1, 'Cat', 2],
    ['p-peacock', 'pet', 2, 'Peacock', 2],
    ['p-stag', 'pet', 3, 'White Stag', 3],
    ['p-unicorn', 'pet', 4, 'Unicorn', 4],
    ['p-dragon', 'pet', 4, 'Baby Dragon', 4],
    ['g-torch', 'gate', 0, 'Torches', 0],
    ['g-garland', 'gate', 1, 'Flower Garland', 1],
    ['g-shields', 'gate', 1, 'Shields', 2],
    ['g-skulls', 'gate', 2, 'Skulls', 2],
    ['g-golden', 'gate', 3, 'Golden Gate', 4],
    ['k-hay', 'clearing', 0, 'Haystacks', 0, 'c-wheat'],
    ['k-cart', 'clearing', 0, "Trader's Cart", 1, 'c-coin'],
    ['k-camp', 'clearing', 1, 'Hunting Camp', 3, 'c-antler'],
    ['k-tent', 'clearing', 1, 'Tourney Tent', 3, 'c-pennant'],
    ['k-shrine', 'clearing', 2, 'Wayside Shrine', 3, 'c-bell'],
    ['k-statue', 'clearing', 2, "Scholar's Statue", 4, 'c-scroll'],
    ['c-yule', 'yard', 3, 'Yule Fire', null],
    ['c-holly', 'gate', 3, 'Holly Wreath', null],
    ['c-ginger', 'pet', 3, 'Gingerbread Man', null],
    ['c-crown', 'banner', 4, 'Frost Crown', null],
  ];

  const WINTER_PIECES = ['c-yule', 'c-holly', 'c-ginger', 'c-crown'];

  const DECO = DECO_ROWS.map(([id, slot, r, name, wave, icon]) => {
    const d = { id, slot, r, name, icon: icon || id, wave: wave == null ? 0 : wave };
    if (WINTER_PIECES.includes(id)) d.season = 'winter';
    if (id === 'c-crown') d.king = true;
    return d;
  });
  const DECO_BY_ID = Object.fromEntries(DECO.map((d) => [d.id, d]));
  const CHEST_PIECES = DECO.filter((d) => d.r >= 0 && !d.season);
  const WINTER_DECO = WINTER_PIECES.map((id) => DECO_BY_ID[id]);
  const WINTER_GIFTS = WINTER_DECO.filter((d) => !d.king);

  function chestNeed(s) {
    return (CFG.chestMinutes * (s.today.earned >= CFG.chestDaily ? 3 : 1)) / (1 + relicFx(s, 'chest'));
  }

  function chests(s, ev) {
    if (s.minute.active || s.minute.raw < CFG.activeMinute) return;
    s.minute.active = true;
    s.chest.mins += 1;
    if (s.chest.mins < chestNeed(s)) return;
    s.chest.mins = 0;
    s.today.earned += 1;
    earnChest(s, ev, 'found');
  }

  function earnChest(s, ev, why, r) {
    if (r == null) r = drawIndex(s, CFG.chestOdds[why] || CFG.chestOdds.found);
    const v = why === 'found' ? CFG.foundValue : why === 'winter' ? CFG.winter.value : 1;
    s.chest.queue.push({ r, why, g: goldPerKey(s) * v * (1 + s.tier), lv: gearBase(s) });
    ev.push({ type: 'chestGot', r, why });
  }

  function chestGold(s, c, items) {
    const rolls = CFG.chestRolls[c.r] + gearFx(s, 'chestRoll');
    const jp = CFG.chestJackpot;
    for (let i = 0; i < rolls; i++) {
      const jackpot = rand(s) < jp.chance * (1 + gearFx(s, 'jackpot'));
      const u = rand(s);
      const n = round(CHEST_ROLL_ACTIONS * c.g * CFG.chestMult[c.r] * (0.75 + 0.5 * u) * (jackpot ? jp.factor : 1));
      s.gold += n;
      items.push(jackpot ? { k: 'gold', n, jackpot: jp.factor } : { k: 'gold', n });
    }
  }

  function openChest(s, i = 0) {
    if (!isIndex(i, s.chest.queue.length)) return null;
    const c = s.chest.queue.splice(i, 1)[0];
    s.today.chests += 1;
    s.totals.chests += 1;
    const items = [];
    const bought = c.why === 'bought';
    const hurt = damagedList(s);
    if (hurt.length && rand(s) < CFG.chestRepair) {
      for (const id of hurt) {
        s.buildings[id].cond = 0;
        s.buildings[id].repair = 0;
      }
      items.push({ k: 'repair', ids: hurt });
    }
    if (!bought) {
      chestGold(s, c, items);
      if (rand(s) < CFG.chestRelic[c.r]) {
        const got = [];
        giveRelic(s, got, 'chest');
        const e = got[0];
        items.push(e.type === 'relic' ? { k: 'relic', id: e.id, name: e.name } : { k: 'gold', n: e.gold });
      }
      if (rand(s) < CFG.gearChest[c.r]) items.push(gainGear(s, rollGear(s, CFG.gearOdds.chest[c.r], 1, c)));
      const part = rollPart(s, 'chest', c.r);
      if (part) items.push(part);
    }
    let deco = null;
    if (c.why === 'winter') {
      if (s.winter) s.winter.opened += 1;
      deco = winterCurio(s);
    }
    items.push(deco || giveDeco(s, c.r));
    return { type: 'chest', r: c.r, why: c.why, items };
  }

  function giveDeco(s, r) {
    const luck = 1 + relicFx(s, 'luck');
    const w = (CFG.decoOdds[r] || CFG.decoOdds[0]).map((x, k) => (k === 0 ? 0 : x * luck));
    const up = w[1] + w[2] + w[3] + w[4];
    if (up > 1) for (let k = 1; k < w.length; k++) w[k] /= up;
    else w[0] = 1 - up;
    const k = drawIndex(s, w);
    const wave = decoWave(s);
    let pool = [];
    for (let j = k; j >= 0 && !pool.length; j--) pool = CHEST_PIECES.filter((d) => d.r === j && d.wave <= wave);
    let piece = pick(s, pool);
    if (s.curios[piece.id]) piece = pick(s, pool);
    return addDeco(s, piece);
  }

  const owned = (s, id) => (s.curios[id] || 0) > 0;

  function addDeco(s, d) {
    const had = s.curios[d.id] || 0;
    s.curios[d.id] = had + 1;
    const shownId = s.deco[d.slot];
    const shown = had === 0 && (!shownId || !own(DECO_BY_ID, shownId) || DECO_BY_ID[shownId].r < d.r);
    if (shown) s.deco[d.slot] = d.id;
    const item = { k: 'deco', id: d.id, icon: d.icon, name: d.name, slot: d.slot, r: d.r, n: had + 1, dupe: had > 0, shown };
    if (d.season) {
      item.have = WINTER_DECO.filter((x) => owned(s, x.id)).length;
      item.of = WINTER_DECO.length;
      item.done = had === 0 && item.have === item.of;
    }
    return item;
  }

  function decoWave(s) {
    return CFG.decoWaves.filter((t) => s.totals.chests >= t).length - 1;
  }

  function decoNext(s) {
    const w = decoWave(s);
    if (w >= CFG.decoWaves.length - 1) return null;
    return {
      left: CFG.decoWaves[w + 1] - s.totals.chests,
      pieces: CHEST_PIECES.filter((d) => d.wave === w + 1).length,
    };
  }

  const chestPrice = (s) =>
    round(CFG.shopActions * goldPerKey(s) * (1 + s.tier) * Math.pow(2, s.today.bought || 0));

  function buyChest(s, ev = []) {
    const price = chestPrice(s);
    if (s.gold < price) return false;
    s.gold -= price;
    s.today.bought = (s.today.bought || 0) + 1;
    earnChest(s, ev, 'bought', 1);
    return true;
  }

  function equip(s, slot, id) {
    if (!own(DECO_START, slot)) return false;
    if (id === null) {
      if (DECO_START[slot] !== null) return false;
      s.deco[slot] = null;
      return true;
    }
    if (!own(DECO_BY_ID, id)) return false;
    const d = DECO_BY_ID[id];
    if (d.slot !== slot || (d.r >= 0 && !owned(s, id))) return false;
    if (s.deco[slot] !== id) s.today.placed = (s.today.placed || 0) + 1;
    s.deco[slot] = id;
    return true;
  }

  function dupes(s, k) {
    let n = 0;
    for (const d of CHEST_PIECES) if (d.r === k) n += Math.max(0, (s.curios[d.id] || 0) - 1);
    return n;
  }

  function trade(s, k, ev = []) {
    if (!Number.isInteger(k) || k < 0 || k > 3 || dupes(s, k) < CFG.tradeCost) return false;
    const list = CHEST_PIECES.filter((d) => d.r === k)
      .map((d, i) => ({ d, i }))
      .sort((a, b) => (s.curios[b.d.id] || 0) - (s.curios[a.d.id] || 0) || a.i - b.i);
    let taken = 0;
    for (const { d } of list) {
      while (taken < CFG.tradeCost && s.curios[d.id] > 1) {
        s.curios[d.id] -= 1;
        taken += 1;
      }
    }
    earnChest(s, ev, 'trade', Math.min(3, k + 1));
    return true;
  }

  function winterDay(s, sea, ev) {
    if (!sea) {
      s.wave.frost = false;
      return;
    }
    if (!s.winter || s.winter.year !== sea.year) {
      s.winter = { year: sea.year, gift: 0, gifts: 0, opened: 0, king: false, pity: false };
      ev.push({ type: 'winter', end: sea.end });
    }
    s.wave.frost = sea.king && !s.winter.king;
  }

  function winterGift(s, ev) {
    const w = s.winter;
    if (!w || w.gift === s.today.key || s.today.raw < 10) return;
    w.gift = s.today.key;
    w.gifts += 1;
    earnChest(s, ev, 'winter', CFG.winter.giftR);
  }

  function winterCurio(s) {
    const w = s.winter || { pity: false };
    if (!w.pity && rand(s) >= CFG.winter.curio) {
      w.pity = true;
      return null;
    }
    w.pity = false;
    let pool = WINTER_GIFTS.filter((d) => !owned(s, d.id));
    if (!pool.length) pool = WINTER_GIFTS;
    return addDeco(s, pick(s, pool));
  }

  const setDone = (s, id) => id === 'midwinter' && WINTER_DECO.every((d) => owned(s, d.id));
  const setsDone = (s) => (setDone(s, 'midwinter') ? ['midwinter'] : []);
  const decoCount = (s) => {
    let n = 0;
    for (const d of DECO) if (d.r >= 0 && owned(s, d.id)) n += 1;
    return n;
  };

  // ---------------------------------------------------------------------------
  // Champion and gear
  // ---------------------------------------------------------------------------

  const GEAR = [
    { slot: 'weapon', name: 'Weapon', base: ['Rusty Sword', 'Iron Sword', 'Steel Longsword'], piece: 'Blade' },
    { slot: 'helm', name: 'Helm', base: ['Leather Cap', 'Iron Helm', 'Steel Greathelm'], piece: 'Helm' },
    { slot: 'armor', name: 'Armour', base: ['Padded Vest', 'Chain Mail', 'Plate Armour'], piece: 'Hauberk' },
    { slot: 'shield', name: 'Shield', base: ['Wooden Shield', 'Iron Shield', 'Tower Shield'], piece: 'Shield' },
    { slot: 'boots', name: 'Boots', base: ['Worn Boots', 'Riding Boots', 'Steel Sabatons'], piece: 'Greaves' },
    { slot: 'amulet', name: 'Amulet', base: ['Bone Charm', 'Silver Amulet', 'Sapphire Amulet'], piece: 'Talisman' },
  ];
  const GEAR_BY_SLOT = Object.fromEntries(GEAR.map((g) => [g.slot, g]));

  const SETS = [
    { id: 'wolf', name: 'Wolfguard', slots: ['helm', 'armor', 'shield', 'boots'], two: { heroPow: 0.1 }, four: { troopPow: 0.25 } },
    { id: 'dragon', name: 'Dragonfire', slots: ['weapon', 'helm', 'armor', 'amulet'], two: { bossPow: 0.25 }, four: { bossLoot: 1 } },
    { id: 'fortune', name: "Fortune's Favour", slots: ['weapon', 'shield', 'boots', 'amulet'], two: { drop: 0.5 }, four: { upgrade: 0.15 } },
  ];
  const SET_BY_ID = Object.fromEntries(SETS.map((x) => [x.id, x]));

  const LEGENDS = [
    {
      id: 'stormfury', slot: 'weapon', name: 'Stormfury, Blade of the Wind Lord', fx: { heroPow: 0.25 },
      parts: [['Left Shackle of the Wind Lord', 'boss'], ['Right Shackle of the Wind Lord', 'boss']],
    },
    {
      id: 'emberfall', slot: 'weapon', name: 'Emberfall, Hammer of the Fire King', fx: { bossPow: 0.4, bossLoot: 0.5 },
      parts: [['Eye of the Fire King', 'boss'], ['Heartfire Ingot', 'chest']],
    },
    {
      id: 'first-crown', slot: 'helm', name: 'Crown of the First Keep', fx: { chestRoll: 1 },
      parts: [['Crown Shard of Dawn', 'chest'], ['Crown Shard of Dusk', 'chest'], ['Crown Shard of Night', 'chest']],
    },
    {
      id: 'mountain-heart', slot: 'armor', name: 'Heart of the Mountain', fx: { troopPow: 0.2 },
      parts: [['Mountain Heartstone', 'boss'], ['Deepforged Plate', 'wave']],
    },
    {
      id: 'aegis', slot: 'shield', name: 'Aegis of Dawn', fx: { noFall: 1 },
      parts: [['Dawn Half of the Aegis', 'wave'], ['Dusk Half of the Aegis', 'chest']],
    },
    {
      id: 'windstriders', slot: 'boots', name: 'Windstriders', fx: { scout: 1 },
      parts: [['Gale Feather', 'wave'], ['Storm Feather', 'wave']],
    },
    {
      id: 'star-fortune', slot: 'amulet', name: 'Star of Fortune', fx: { jackpot: 2 },
      parts: [['Star Fragment', 'chest'], ['Moon Fragment', 'chest']],
    },
  ];
  const LEGEND_BY_ID = Object.fromEntries(LEGENDS.map((l) => [l.id, l]));
  const PARTS = LEGENDS.flatMap((l) => l.parts.map(([name, from], i) => ({ id: l.id + ':' + i, leg: l.id, name, from })));
  const PART_BY_ID = Object.fromEntries(PARTS.map((p) => [p.id, p]));

  function newHero(s, r, slotIds) {
    const eq = {};
    for (const g of GEAR) eq[g.slot] = null;
    s.hero = { eq, bag: [], legends: [], parts: {} };
    for (const slot of slotIds) eq[slot] = { slot, r, lv: gearBase(s), q: 1 };
    return s.hero;
  }

  const gearTop = (s) => CFG.gearMult[CFG.gearCap[Math.min(s.tier, 3)]];

  function gearPower(it, s) {
    if (!it) return 0;
    const mult = CFG.gearMult[it.r];
    return it.lv * (s ? Math.min(mult, gearTop(s)) : mult) * it.q;
  }

  const gearCapped = (s, it) => CFG.gearMult[it.r] > gearTop(s);

  function gearName(it) {
    if (it.leg && own(LEGEND_BY_ID, it.leg)) return LEGEND_BY_ID[it.leg].name;
    const g = GEAR_BY_SLOT[it.slot];
    if (it.set && own(SET_BY_ID, it.set)) return SET_BY_ID[it.set].name + ' ' + g.piece;
    return g.base[Math.min(it.r, 2)];
  }

  const gearIcon = (it) => (it.leg ? 'l-' + it.leg : 'g-' + it.slot);

  function heroPieces(s) {
    if (!s.hero) return [];
    return Object.values(s.hero.eq).filter(Boolean).concat(s.hero.bag);
  }

  // Different slots of a set among the worn and bagged pieces.
  function setSlotsOwned(s, id) {
    const slotsOwned = new Set();
    for (const it of heroPieces(s)) if (it.set === id) slotsOwned.add(it.slot);
    return slotsOwned;
  }

  function gearValue(s, it) {
    if (!it) return 0;
    const p = gearPower(it, s) + 0.02 * gearPower(it);
    if (it.leg) return p * 1.5;
    if (it.set) return p * (1.1 + 0.1 * setSlotsOwned(s, it.set).size);
    return p;
  }

  function gearUp(s, it) {
    const worn = s.hero && s.hero.eq[it.slot];
    return !worn || gearValue(s, it) > gearValue(s, worn);
  }

  function setCount(s, id) {
    if (!s.hero) return 0;
    let n = 0;
    for (const g of GEAR) if (s.hero.eq[g.slot] && s.hero.eq[g.slot].set === id) n += 1;
    return n;
  }

  const SET_INDEX = Object.fromEntries(SETS.map((x, i) => [x.id, i]));

  // What the worn pieces give, summed once per outfit: `input` asks on every
  // call, and the outfit changes only when a piece is put on, taken off or
  // gets another set or legend. Keyed by the Champion's `eq` record.
  const outfitOf = new WeakMap();

  function outfit(eq) {
    let o = outfitOf.get(eq);
    if (o && sameOutfit(o, eq)) return o;
    o = { items: [], sets: [], legs: [], fx: {}, fullSet: false };
    const worn = SETS.map(() => 0);
    for (let i = 0; i < GEAR.length; i++) {
      const it = eq[GEAR[i].slot];
      o.items.push(it);
      o.sets.push(it ? it.set : undefined);
      o.legs.push(it ? it.leg : undefined);
      if (it && it.set && own(SET_INDEX, it.set)) worn[SET_INDEX[it.set]] += 1;
    }
    const add = (fx) => {
      for (const key of Object.keys(fx)) o.fx[key] = (o.fx[key] || 0) + fx[key];
    };
    SETS.forEach((x, i) => {
      if (worn[i] >= 2) add(x.two);
      if (worn[i] >= 4) add(x.four);
    });
    o.fullSet = worn.some((n) => n >= 4);
    for (const it of o.items) if (it && it.leg && own(LEGEND_BY_ID, it.leg)) add(LEGEND_BY_ID[it.leg].fx);
    outfitOf.set(eq, o);
    return o;
  }

  function sameOutfit(o, eq) {
    for (let i = 0; i < GEAR.length; i++) {
      const it = eq[GEAR[i].slot];
      if (it !== o.items[i]) return false;
      if (it && (it.set !== o.sets[i] || it.leg !== o.legs[i])) return false;
    }
    return true;
  }

  function gearFx(s, key) {
    if (!s.hero) return 0;
    const fx = outfit(s.hero.eq).fx;
    return own(fx, key) ? fx[key] : 0;
  }

  function rollGear(s, odds, lvMult = 1, at = null) {
    let r = drawIndex(s, odds.slice(0, 4));
    const top = CFG.gearCap[Math.min(s.tier, 3)];
    if (r > top && !(rand(s) < Math.pow(CFG.gearAbove, r - top))) r = top;
    const upgrade = gearFx(s, 'upgrade');
    if (upgrade > 0 && r < 3 && rand(s) < upgrade) r += 1;
    r = Math.min(r, 3);
    const lv = (at && at.lv ? at.lv : gearBase(s)) * lvMult;
    const q = round((0.85 + 0.3 * rand(s)) * 1000) / 1000;
    if (r !== 3) return { slot: pick(s, GEAR).slot, r, lv, q };
    const open = SETS.map((set, i) => ({ set, i, have: setSlotsOwned(s, set.id) }))
      .filter((o) => o.have.size > 0 && o.have.size < 4)
      .sort((a, b) => b.have.size - a.have.size || a.i - b.i);
    if (open.length && rand(s) < CFG.setPity) {
      const missing = open[0].set.slots.filter((slot) => !open[0].have.has(slot));
      return { slot: pick(s, missing), r, lv, q, set: open[0].set.id };
    }
    const set = pick(s, SETS);
    return { slot: pick(s, set.slots), r, lv, q, set: set.id };
  }

  const scrapGold = (s, it) => actionsGold(s, CFG.scrapActions[it.r]);

  function gainGear(s, it) {
    const up = gearUp(s, it);
    const item = { k: 'gear', it, name: gearName(it), icon: gearIcon(it), slot: it.slot, r: it.r, p: gearPower(it, s), up };
    if (it.set) item.set = SET_BY_ID[it.set].name;
    if (!s.hero) return item;
    if (it.r <= 2 && !up) {
      item.scrap = scrapGold(s, it);
      s.gold += item.scrap;
      return item;
    }
    const bag = s.hero.bag;
    bag.push(it);
    if (bag.length > CFG.bagSize) {
      let worst = -1;
      for (let i = 0; i < bag.length; i++) {
        if (bag[i].leg) continue;
        if (worst < 0 || gearValue(s, bag[i]) < gearValue(s, bag[worst])) worst = i;
      }
      if (worst >= 0) {
        const gone = bag.splice(worst, 1)[0];
        const gold = scrapGold(s, gone);
        s.gold += gold;
        if (gone === it) item.scrap = gold;
      }
    }
    return item;
  }

  function partsOwned(s, leg) {
    return PARTS.filter((p) => p.leg === leg && s.hero.parts[p.id]).length;
  }

  function rollPart(s, src, cr) {
    if (!s.hero) return null;
    const base = src === 'chest' ? CFG.partOdds.chest[cr] : CFG.partOdds[src];
    const top = CFG.gearCap[Math.min(s.tier, 3)];
    const p = base * Math.pow(CFG.gearAbove, 4 - top);
    if (!(rand(s) < p)) return null;
    const cands = PARTS.filter((pt) => pt.from === src && !s.hero.parts[pt.id] && !s.hero.legends.includes(pt.leg));
    if (!cands.length) return null;
    const started = cands.filter((pt) => partsOwned(s, pt.leg) > 0);
    let pool = cands;
    if (started.length && rand(s) < CFG.partPity) pool = started;
    const part = pick(s, pool);
    s.hero.parts[part.id] = 1;
    const legend = LEGEND_BY_ID[part.leg];
    return {
      k: 'part', id: part.id, leg: part.leg, name: part.name, legName: legend.name,
      icon: 'l-' + part.leg, r: 4, have: partsOwned(s, part.leg), need: legend.parts.length,
    };
  }

  function legendState(s, id) {
    if (!own(LEGEND_BY_ID, id) || !s.hero) return null;
    const need = LEGEND_BY_ID[id].parts.length;
    const forged = s.hero.legends.includes(id);
    const have = forged ? need : partsOwned(s, id);
    const ready = !forged && have === need && s.buildings.forge.lvl >= 1;
    return { have, need, forged, cost: ready ? actionsGold(s, CFG.legendActions) : null };
  }

  function forgeLegend(s, id) {
    const st = legendState(s, id);
    if (!st || st.cost === null || s.gold < st.cost) return null;
    s.gold -= st.cost;
    for (const p of PARTS) if (p.leg === id) delete s.hero.parts[p.id];
    s.hero.legends.push(id);
    const it = { slot: LEGEND_BY_ID[id].slot, r: 4, lv: gearBase(s), q: 1.1, leg: id };
    s.hero.bag.push(it);
    return it;
  }

  function equipGear(s, i) {
    if (!s.hero || !isIndex(i, s.hero.bag.length)) return false;
    const bag = s.hero.bag;
    const it = bag[i];
    const worn = s.hero.eq[it.slot];
    s.hero.eq[it.slot] = it;
    if (worn) bag[i] = worn;
    else bag.splice(i, 1);
    return true;
  }

  function scrapGear(s, i) {
    if (!s.hero || !isIndex(i, s.hero.bag.length)) return 0;
    const it = s.hero.bag.splice(i, 1)[0];
    const gold = scrapGold(s, it);
    s.gold += gold;
    if (it.leg) s.hero.legends = s.hero.legends.filter((id) => id !== it.leg);
    return gold;
  }

  function equipBest(s) {
    if (!s.hero) return 0;
    let n = 0;
    for (const g of GEAR) {
      let best = -1;
      s.hero.bag.forEach((it, i) => {
        if (it.slot === g.slot && (best < 0 || gearValue(s, it) > gearValue(s, s.hero.bag[best]))) best = i;
      });
      if (best >= 0 && gearValue(s, s.hero.bag[best]) > gearValue(s, s.hero.eq[g.slot])) {
        equipGear(s, best);
        n += 1;
      }
    }
    return n;
  }

  function scrapJunk(s) {
    if (!s.hero) return 0;
    let gold = 0;
    for (let i = s.hero.bag.length - 1; i >= 0; i--) {
      const it = s.hero.bag[i];
      if (it.r <= 2 && !gearUp(s, it)) gold += scrapGear(s, i);
    }
    return gold;
  }

  function gearAt(s, ref) {
    if (!s.hero) return null;
    if (typeof ref === 'number') return isIndex(ref, s.hero.bag.length) ? s.hero.bag[ref] : null;
    if (typeof ref === 'string') return own(s.hero.eq, ref) ? s.hero.eq[ref] : null;
    return null;
  }

  function reforgeCost(s, ref) {
    const it = gearAt(s, ref);
    if (!it || !CFG.reforgeActions[it.r] || s.buildings.forge.lvl < 1) return null;
    if (gearBase(s) < 1.1 * it.lv) return null;
    return actionsGold(s, CFG.reforgeActions[it.r]);
  }

  function reforge(s, ref) {
    const cost = reforgeCost(s, ref);
    if (cost === null || s.gold < cost) return false;
    s.gold -= cost;
    gearAt(s, ref).lv = gearBase(s);
    return true;
  }

  // ---------------------------------------------------------------------------
  // Scouting map and relics
  // ---------------------------------------------------------------------------

  const TILE_TYPES = [
    { id: 'vein', count: 12, name: 'Gold vein' },
    { id: 'ruins', count: 8, name: 'Ruins' },
    { id: 'bandits', count: 10, name: 'Bandits' },
    { id: 'village', count: 8, name: 'Village' },
    { id: 'forest', count: 26, name: 'Forest' },
  ];

  const RELICS = [
    { id: 'broken-crown', name: 'Broken Crown', fx: { gold: 0.03 } },
    { id: 'iron-psalter', name: 'Iron Psalter', fx: { loot: 0.1 } },
    { id: 'wolf-banner', name: 'Wolf Banner', fx: { power: 0.03 } },
    { id: 'mason-chisel', name: "Mason's Chisel", fx: { build: 0.05 } },
    { id: 'silver-key', name: 'Silver Key', fx: { luck: 0.1 } },
    { id: 'lucky-horseshoe', name: 'Lucky Horseshoe', fx: { chest: 0.1 } },
    { id: 'old-map', name: 'Old Map', fx: { scout: 0.1 } },
    { id: 'ember-stone', name: 'Ember Stone', fx: { rush: 0.1 } },
    { id: 'tax-ledger', name: 'Tax Ledger', fx: { gold: 0.03 } },
    { id: 'drum-of-dawn', name: 'Drum of Dawn', fx: { train: 0.05 } },
    { id: 'oath-ring', name: 'Oath Ring', fx: { power: 0.03 } },
    { id: 'ivy-cornerstone', name: 'Ivy Cornerstone', fx: { build: 0.05 } },
    { id: 'moat-pearl', name: 'Moat Pearl', fx: { luck: 0.1 } },
    { id: 'magpie-feather', name: 'Magpie Feather', fx: { chest: 0.1 } },
    { id: 'compass-rose', name: 'Compass Rose', fx: { scout: 0.1 } },
    { id: 'bellows-heart', name: 'Bellows Heart', fx: { rush: 0.1 } },
    { id: 'golden-quill', name: 'Golden Quill', fx: { gold: 0.04 } },
    { id: 'war-horn', name: 'War Horn', fx: { train: 0.08 } },
    { id: 'dragon-scale', name: 'Dragon Scale', fx: { power: 0.05 } },
    { id: 'keystone', name: 'Keystone', fx: { build: 0.08 } },
    { id: 'sealed-vault', name: 'Sealed Vault', fx: { loot: 0.15 } },
    { id: 'jesters-dice', name: "Jester's Dice", fx: { chest: 0.15 } },
    { id: 'star-chart', name: 'Star Chart', fx: { scout: 0.15 } },
    { id: 'first-key', name: 'The First Key', fx: { gold: 0.05, luck: 0.05, power: 0.05 } },
  ];
  const RELIC_BY_ID = Object.fromEntries(RELICS.map((r) => [r.id, r]));

  function makeMap(s) {
    const tiles = [];
    for (const t of TILE_TYPES) for (let i = 0; i < t.count; i++) tiles.push(t.id);
    for (let i = tiles.length - 1; i >= 1; i--) {
      const j = Math.floor(rand(s) * (i + 1));
      [tiles[i], tiles[j]] = [tiles[j], tiles[i]];
    }
    return { tiles, explored: 0, progress: 0, goldBonus: 0, slotBonus: 0 };
  }

  const tileCost = (i) => 5 + 2 * i;

  // Relic effects are summed again only when the list of relics has changed:
  // relics are only ever added, and `input` reads these sums on every call.
  const relicSumsOf = new WeakMap();

  function relicSums(list) {
    let c = relicSumsOf.get(list);
    if (c && c.n === list.length) return c.fx;
    c = { n: list.length, fx: {} };
    for (const id of list) {
      if (!own(RELIC_BY_ID, id)) continue;
      const fx = RELIC_BY_ID[id].fx;
      for (const key of Object.keys(fx)) c.fx[key] = (c.fx[key] || 0) + fx[key];
    }
    relicSumsOf.set(list, c);
    return c.fx;
  }

  function relicFx(s, key) {
    const fx = relicSums(s.relics);
    return own(fx, key) ? fx[key] : 0;
  }

  function giveRelic(s, ev, why) {
    s.relicSince = 0;
    const missing = RELICS.filter((r) => !s.relics.includes(r.id));
    if (!missing.length) {
      const gold = actionsGold(s, 1000);
      s.gold += gold;
      ev.push({ type: 'dupe', gold });
      return;
    }
    const r = pick(s, missing);
    s.relics.push(r.id);
    s.today.relics.push(r.id);
    ev.push({ type: 'relic', id: r.id, name: r.name, why });
  }

  function uncover(s, kind, index, ev) {
    const e = { type: 'tile', tile: kind, index };
    const m = s.map;
    if (kind === 'vein') m.goldBonus += 0.02;
    else if (kind === 'village') m.slotBonus += 3;
    else if (kind === 'ruins') giveRelic(s, ev, 'ruins');
    else if (kind === 'forest') {
      e.gold = round(200 * (1 + s.tier) * goldPerKey(s));
      s.gold += e.gold;
    } else if (kind === 'bandits') {
      const strength = 1.2 * waveStrength(s, s.wave.n);
      e.won = rand(s) < winChance(strength, power(s));
      if (e.won) {
        e.gold = round((tierThreat(s) / (1 + heroExpect(s.tier))) * 12 * goldPerKey(s));
        s.gold += e.gold;
        unlock(s, 'bandits', ev);
      }
    }
    ev.push(e);
  }

  function scout(s, meters, ev) {
    if (!(meters > 0)) return;
    const before = s.today.meters / CFG.metersPerTrip;
    const raw = meters / CFG.metersPerTrip;
    const trips = piecewise(CFG.tripFatigue, before, raw) * (1 + relicFx(s, 'scout') + gearFx(s, 'scout'));
    s.today.trips += trips;

    const since = s.relicSince;
    s.relicSince += trips;
    const crossings = Math.floor(s.relicSince) - Math.floor(since);
    for (let i = 0; i < crossings; i++) {
      if (rand(s) < 1 / CFG.relicEvery || s.relicSince >= 3 * CFG.relicEvery) giveRelic(s, ev, 'scout');
    }

    const m = s.map;
    if (m.explored < MAP_TILES) {
      m.progress += trips;
      while (m.explored < MAP_TILES && m.progress >= tileCost(m.explored)) {
        m.progress -= tileCost(m.explored);
        const index = m.explored;
        m.explored += 1;
        uncover(s, m.tiles[index], index, ev);
      }
    }
    if (m.explored >= MAP_TILES) m.progress = 0;
  }

  // ---------------------------------------------------------------------------
  // Daily tasks, achievements and score
  // ---------------------------------------------------------------------------

  const TASKS = {
    train: { need: (s) => Math.max(3, round(0.05 * slots(s))), have: (d) => d.trained || 0, text: 'Train <n> troops' },
    build: { need: () => 1, have: (d) => d.builds || 0, text: 'Build a level of any building' },
    shop: { need: () => 1, have: (d) => d.bought || 0, text: 'Buy a chest from the merchant' },
    deco: {
      need: () => 1, have: (d) => d.placed || 0, text: 'Place a different decoration in your castle',
      drawable: (s) => Object.keys(s.curios).filter((id) => owned(s, id)).length >= 2,
    },
    chests: { need: () => 3, have: (d) => d.chests || 0, text: 'Open <n> chests' },
    waves: {
      need: (s) => Math.max(3, round((0.4 * dayRate(s).eff) / waveEvery(s))), have: (d) => d.won || 0, text: 'Win <n> waves',
    },
    fire: { need: () => 5, have: (d) => Math.floor(d.fire || 0), text: '<n> minutes of Forge Fire (fast typing)' },
    scout: {
      need: (s) => Math.max(10, round(0.4 * avgMeters(s))), have: (d) => Math.floor(d.meters || 0), text: 'Move the mouse <n> m (scouting)',
    },
  };

  const TASK_DRAW = ['train', 'build', 'shop', 'deco', 'chests', 'train', 'build', 'waves', 'fire', 'scout'];

  function fnv1a(text) {
    let h = 2166136261;
    for (let i = 0; i < text.length; i++) {
      h ^= text.charCodeAt(i);
      h = Math.imul(h, 16777619) >>> 0;
    }
    return h >>> 0;
  }

  function avgMeters(s) {
    const played = s.days.filter((d) => d.raw > 0).slice(-7);
    return played.length ? played.reduce((a, d) => a + d.meters, 0) / played.length : 30;
  }

  function pickTask(s) {
    const h = fnv1a(String(s.today.key) + '|' + String(s.created));
    const prev = s.days.length ? s.days[s.days.length - 1].task : null;
    for (let i = 0; i < TASK_DRAW.length; i++) {
      const id = TASK_DRAW[(h + i) % TASK_DRAW.length];
      if (prev && prev.id === id) continue;
      if (TASKS[id].drawable && !TASKS[id].drawable(s)) continue;
      s.today.task = { id, need: TASKS[id].need(s), done: false };
      return;
    }
  }

  function taskHave(s) {
    const t = s.today.task;
    return t && own(TASKS, t.id) ? Math.min(t.need, TASKS[t.id].have(s.today)) : 0;
  }

  const taskGold = (s) => actionsGold(s, CFG.taskActions);

  function checkTask(s, ev = []) {
    const t = s.today.task;
    if (!t || t.done || taskHave(s) < t.need) return ev;
    t.done = true;
    const gold = taskGold(s);
    s.gold += gold;
    s.week.tasks += 1;
    ev.push({ type: 'task', id: t.id, gold, week: s.week.tasks });
    if (s.week.tasks === CFG.taskWeek) earnChest(s, ev, 'week', 3);
    return ev;
  }

  const hasUnit = (s, id) => (s.troops[id] || 0) > 0;
  const clearedWhere = (s, test) => {
    const c = s.exp && s.exp.cleared;
    if (!c) return false;
    for (const id in c) if (own(c, id) && c[id] > 0 && test(id)) return true;
    return false;
  };

  // id, icon, name, desc, de, test (none: unlocked by an event)
  const LEGENDARY_DECO = DECO.filter((d) => d.r === 4);
  const ACH_ROWS = [
    ['wave-1', 'enemy', 'First Stand', 'Win a wave', 'Eine Welle gewinnen', (s) => s.wave.maxWon >= 1],
    ['wave-100', 'enemy', 'Hundred Waves', 'Win wave 100', 'Welle 100 gewinnen', (s) => s.wave.maxWon >= 100],
    ['wave-500', 'enemy', 'Iron Will', 'Win wave 500', 'Welle 500 gewinnen', (s) => s.wave.maxWon >= 500],
    ['boss-1', 'boss', 'Giant Slayer', 'Defeat a boss', 'Einen Boss besiegen', (s) => s.totals.bosses >= 1],
    ['boss-50', 'boss', 'Boss Hunter', 'Defeat 50 bosses', '50 Bosse besiegen', (s) => s.totals.bosses >= 50],
    ['underdog', 'power', 'Underdog', 'Win a wave at under 30% odds', 'Eine Welle mit unter 30 % Chance gewinnen', null],
    ['tier-1', 'tower', 'Motte', 'Raise the Motte', 'Die Motte errichten', (s) => s.tier >= 1],
    ['tier-2', 'wall', 'Stone Keep', 'Raise the Stone Keep', 'Den Stone Keep errichten', (s) => s.tier >= 2],
    ['tier-3', 'guard', 'Fortress', 'Raise the Fortress', 'Die Fortress errichten', (s) => s.tier >= 3],
    ['tier-7', 'crown', 'Citadel', 'Complete the Citadel', 'Die Zitadelle vollenden', (s) => s.tier >= 7],
    ['keep-2', 'star', 'New Keep', 'Found a second keep', 'Eine zweite Burg gründen', (s) => s.prestiges >= 1],
    ['knight', 'knight', 'Knighted', 'Train a knight', 'Einen Ritter ausbilden', (s) => hasUnit(s, 'knight')],
    ['catapult', 'catapult', 'Siege Engineer', 'Build a catapult', 'Ein Katapult bauen', (s) => hasUnit(s, 'catapult')],
    ['forge-fire', 'fire', 'Forge Fire', 'Type fast enough for Forge Fire', 'So schnell tippen, dass das Schmiedefeuer brennt', (s) => s.keyRate >= CFG.flowRate],
    ['repair-100', 'repair', 'Master Mason', 'Repair 100 buildings', '100 Gebäude reparieren', (s) => s.totals.repaired >= 100],
    ['chest-500', 'chest', 'Hoarder', 'Open 500 chests', '500 Truhen öffnen', (s) => s.totals.chests >= 500],
    ['relic-1', 'relic', 'Treasure Hunter', 'Find a relic', 'Ein Relikt finden', (s) => s.relics.length >= 1],
    ['relic-24', 'relic', 'Collector', 'Find all 24 relics', 'Alle 24 Relikte finden', (s) => s.relics.length >= RELICS.length && RELICS.every((r) => s.relics.includes(r.id))],
    ['bandits', 'bandits', 'Outlaws Beware', 'Beat the bandits on the map', 'Die Banditen auf der Karte schlagen', null],
    ['map-64', 'map', 'Cartographer', 'Explore the whole map', 'Die ganze Karte erkunden', (s) => s.map.explored >= MAP_TILES],
    ['marathon', 'scout', 'Marathon', 'Move the mouse 42 km', 'Die Maus 42 km bewegen', (s) => s.totals.meters >= 42195],
    ['keys-1m', 'key', 'Million Keys', 'Type a million keys', 'Eine Million Tasten tippen', (s) => s.totals.keys >= 1000000],
    ['rested', 'rested', 'Well Rested', 'Come back fully rested', 'Voll ausgeruht zurückkommen', null],
    ['frost-king', 'frost', 'Frost King', 'Defeat the Frost King', 'Den Frostkönig besiegen', null],
    ['midwinter', 'c-crown', 'Midwinter', 'Find all four Midwinter pieces', 'Alle vier Mittwinter-Stücke finden', (s) => setDone(s, 'midwinter')],
    ['twelve-nights', 'gift', 'Twelve Nights', 'Open 12 Midwinter gifts', '12 Mittwinter-Geschenke öffnen', (s) => !!s.winter && s.winter.opened >= 12],
    ['deco-25', 'chest', 'Decorator', 'Collect 25 decorations', '25 Deko-Stücke sammeln', (s) => decoCount(s) >= 25],
    ['legendary', 'star', 'Legendary', 'Find a legendary decoration', 'Ein legendäres Deko-Stück finden', (s) => LEGENDARY_DECO.some((d) => owned(s, d.id))],
    ['full-set', 'g-armor', 'Full Set', 'Wear four pieces of one set', 'Vier Teile eines Satzes tragen', (s) => !!s.hero && outfit(s.hero.eq).fullSet],
    ['legend-arms', 'g-weapon', 'Legendary Arms', 'Forge a legendary item', 'Ein legendäres Stück schmieden', (s) => !!s.hero && s.hero.legends.length > 0],
    ['dungeon-1', 'lair', 'Delver', 'Clear a dungeon', 'Einen Dungeon schaffen', (s) => clearedWhere(s, (id) => !id.startsWith('r-'))],
    ['raid-1', 'skull', 'Raider', 'Clear a raid', 'Einen Raid schaffen', (s) => clearedWhere(s, (id) => id.startsWith('r-'))],
    ['sauros', 'crown', 'The Land Is Free', 'Defeat the warlock Sauros', 'Den Hexenmeister Sauros besiegen', (s) => !!(s.exp && s.exp.free)],
  ];
  const ACHIEVEMENTS = ACH_ROWS.map(([id, icon, name, desc, de, test]) => ({ id, icon, name, desc, de, test }));
  const ACH_BY_ID = Object.fromEntries(ACHIEVEMENTS.map((a) => [a.id, a]));

  function unlock(s, id, ev, now) {
    if (!own(ACH_BY_ID, id) || own(s.ach, id)) return;
    s.ach[id] = now != null ? now : s.lastInput;
    const a = ACH_BY_ID[id];
    ev.push({ type: 'ach', id, name: a.name, icon: a.icon });
  }

  const ACH_TESTED = ACHIEVEMENTS.filter((a) => a.test);

  // The tested achievements an `ach` record still lacks, kept per record:
  // `input` tests only these, and each leaves the list when it unlocks.
  const pendingOf = new WeakMap();

  function pendingAch(got) {
    if (got === null || typeof got !== 'object') return ACH_TESTED.slice();
    let list = pendingOf.get(got);
    // Achievement ids are fixed words, none of them a name on Object.prototype.
    if (!list) pendingOf.set(got, (list = ACH_TESTED.filter((a) => got[a.id] === undefined)));
    return list;
  }

  function checkAch(s, now, ev = []) {
    const pending = pendingAch(s.ach);
    for (let i = 0; i < pending.length; i++) {
      const a = pending[i];
      if (!a.test(s)) continue;
      unlock(s, a.id, ev, now);
      pending.splice(i--, 1);
    }
    return ev;
  }

  const score = (s) => (s.fame || 0) * 1000000 + s.tier * 100000 + s.wave.maxWon;

  // ---------------------------------------------------------------------------
  // Save migration
  // ---------------------------------------------------------------------------

  const isRecord = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);
  const OLD_CHEST_LIMIT = 60;
  const OLD_BUILDINGS = { workshop: 500, treasury: 400, drillmaster: 250 };

  // A state is usable only in a known format and with the sub-records the
  // upgrade steps read; anything else is left exactly as it was loaded.
  function migratable(s) {
    if (!isRecord(s) || (s.v !== 1 && s.v !== VERSION)) return false;
    for (const key of ['wave', 'chest', 'buildings', 'week', 'settings']) if (!isRecord(s[key])) return false;
    // Queued gift chests and a new Champion read the relics and troops, a task draw the day history.
    if (!Array.isArray(s.relics) || !isRecord(s.troops) || !Array.isArray(s.wounded) || !Array.isArray(s.days)) return false;
    if (!isRecord(s.ach) && !isRecord(s.totals)) return false;
    if (s.hero != null) {
      const h = s.hero;
      if (!isRecord(h) || !isRecord(h.eq) || !Array.isArray(h.bag) || !Array.isArray(h.legends)) return false;
    }
    return true;
  }

  function levelRefund(base, lvl) {
    let gold = 0;
    for (let l = 0; l < lvl; l++) gold += round(base * (Math.pow(1.25, l) + 1.5 * l));
    return gold;
  }

  function migrate(s, now) {
    if (!migratable(s)) return null;
    const drop = [];
    if (s.v === 1) {
      if (s.tier === 4) s.tier = 7;
      if (s.build && s.build.tier === 4) {
        s.gold += 9000000;
        s.build.days = Math.min(s.build.days, 10);
      }
      delete s.clickRate;
      s.week = newWeek(now);
      s.v = 2;
    }
    if (!isRecord(s.ach)) {
      s.ach = {};
      s.totals.bosses = s.wave.bossesWon || 0;
      s.totals.chests = 0;
      s.totals.repaired = 0;
    }
    if (s.site === undefined) s.site = null;
    if (!Array.isArray(s.chest.queue)) {
      s.chest.queue = [];
      earnChest(s, drop, 'gift', 2);
    }
    if (s.chest.mins == null) {
      s.chest.mins = 0;
      delete s.chest.since;
    }
    if (!isRecord(s.curios)) s.curios = {};
    for (const id of Object.keys(s.curios)) {
      if (own(DECO_BY_ID, id)) continue;
      for (let i = 0; i < s.curios[id] && s.chest.queue.length < OLD_CHEST_LIMIT; i++) earnChest(s, drop, 'found', 0);
      delete s.curios[id];
    }
    if (!isRecord(s.deco)) s.deco = Object.assign({}, DECO_START);
    if (own(s.buildings, 'herald')) {
      if (s.buildings.herald && s.buildings.herald.lvl > 0) s.gold += 150000;
      delete s.buildings.herald;
    }
    delete s.wave.rally;
    delete s.wave.prize;
    delete s.wave.alt;
    delete s.settings.rallyReserve;
    if (s.week.tasks == null) s.week.tasks = 0;
    if (isRecord(s.today) && !s.today.task) pickTask(s);
    delete s.settings.autoTrain;
    const oldExp = isRecord(s.exp) && s.exp.hero == null && s.exp.v == null;
    if (own(s.buildings, 'tavern') || oldExp) {
      const tavern = s.buildings.tavern;
      if (tavern && tavern.lvl > 0) s.gold += 3000;
      if (oldExp && isRecord(s.exp.party)) s.gold += Math.max(0, round(Number(s.exp.party.bag) || 0));
      delete s.buildings.tavern;
      if (oldExp) delete s.exp;
    }
    delete s.drill;
    for (const id of Object.keys(OLD_BUILDINGS)) {
      if (!own(s.buildings, id)) continue;
      s.gold += levelRefund(OLD_BUILDINGS[id], (s.buildings[id] && s.buildings[id].lvl) || 0);
      delete s.buildings[id];
    }
    for (const id of BUILDING_IDS) if (!own(s.buildings, id)) s.buildings[id] = { lvl: 0, cond: 0, repair: 0 };
    if (!s.hero) {
      newHero(s, 1, GEAR.map((g) => g.slot));
      earnChest(s, drop, 'gift', 2);
    }
    if (!isRecord(s.hero.parts)) s.hero.parts = {};
    s.hero.legends = s.hero.legends.map((id) => (id === 'dawnbreaker' ? 'stormfury' : id));
    for (const it of heroPieces(s)) if (it.leg === 'dawnbreaker') it.leg = 'stormfury';
    return s.v === VERSION ? s : null;
  }

  // ---------------------------------------------------------------------------
  // Exported table
  // ---------------------------------------------------------------------------

  const Fortress = {
    _fallenShare: fallenShare,
    rand,
    goldPerKey,
    relicFx,
    giveRelic,
    VERSION,
    CFG,
    RELICS,
    ACHIEVEMENTS,
    checkAch,
    create,
    migrate,
    input,
    build,
    startTier,
    canStartTier,
    canBuild,
    buildingCost,
    train,
    autoTrain,
    prestige,
    preview,
    score,
    power,
    slots,
    troopCount,
    tierPower,
    waveStrength,
    winChance,
    threat,
    cap,
    dayKey,
    isoWeek,
    skyPhase,
    tileCost,
    unitUnlocked,
    nextGoal,
    sectionCost,
    onceOpen,
    openChest,
    chestNeed,
    setDone,
    setsDone,
    DECO,
    DECO_BY_ID,
    DECO_START,
    SLOTS,
    RARITY,
    equip,
    trade,
    dupes,
    decoCount,
    decoWave,
    decoNext,
    chestPrice,
    buyChest,
    season,
    earnChest,
    TASKS,
    checkTask,
    taskHave,
    taskGold,
    edge,
    lootMult,
    dayRate,
    dayGold,
    buildGain,
    tierThreat,
    unitCost,
    GEAR,
    GEAR_BY_SLOT,
    SETS,
    SET_BY_ID,
    LEGENDS,
    LEGEND_BY_ID,
    PARTS,
    PART_BY_ID,
    rollPart,
    legendState,
    forgeLegend,
    gearBase,
    gearPower,
    gearCapped,
    gearName,
    gearIcon,
    gearValue,
    gearFx,
    gearUp,
    setCount,
    rollGear,
    gainGear,
    equipGear,
    equipBest,
    scrapGear,
    scrapJunk,
    scrapGold,
    reforge,
    reforgeCost,
    heroPower,
    troopRaw,
    heroRaw,
    heroAway,
    // Internal steps, exported for the simulator, the page and tests.
    eff,
    fameMult,
    piecewise,
    newDay,
    newWeek,
    newHero,
    rollDay,
    buildDay,
    makeMap,
    pickTask,
    avgMeters,
    unlock,
    fight,
    repair,
    damage,
    armistice,
    warning,
    damagedList,
    anyDamaged,
    builtList,
    waveEvery,
    stealShare,
    chests,
    giveDeco,
    addDeco,
    winterDay,
    winterGift,
    winterCurio,
    scout,
    gearTop,
    TILE_TYPES,
    TASK_DRAW,
    heroExpect,
    powerMult,
  };

  return Fortress;
});

#!/usr/bin/env node
// Balance simulator: plays a castle forward under an activity profile and a
// careful player's policy, and prints one line per simulated day and a
// summary. The same seed and options give the same output, byte for byte.
'use strict';

const path = require('path');
const Fortress = require(path.join(__dirname, '..', 'web', 'assets', 'js', 'fortress.js'));
const FortressExp = require(path.join(__dirname, '..', 'web', 'assets', 'js', 'expedition.js'));
const { newExpStats, tickRun, tendCompany, expLines } = require('./simulate-expeditions.js');

const MINUTE_MS = 60000;
const DAY_MS = 86400000;
const IDLE_TAIL_MS = 60000;

const PRESETS = {
  office: {
    hours: 6, keys: 150, clicks: 20, meters: 40, startHour: 9,
    breakEvery: 50, breakLen: 10, lunch: 45, weekends: false,
  },
  heavy: {
    hours: 8, keys: 180, clicks: 25, meters: 60, startHour: 8,
    breakEvery: 50, breakLen: 10, lunch: 30, weekends: true,
  },
  light: {
    hours: 2, keys: 100, clicks: 15, meters: 25, startHour: 19,
    breakEvery: 60, breakLen: 15, lunch: 0, weekends: true,
  },
};

const HELP = `Usage: node tools/simulate.js [options]

Plays a new castle forward from a seed, feeding the rules every 250 ms of
simulated time while the simulated player is active (and for one minute after
the last activity, as the page does), with a careful player's policy spending
the gold. Prints one line per simulated day and a summary at the end.
Local dates and hours use this machine's time zone (set TZ to change it).

Options:
  --seed N            seed of the game state and of the activity (default 1)
  --start YYYY-MM-DD  first simulated day (default 2026-01-07)
  --days N            number of simulated days (default 365)
  --profile NAME      activity preset: office, heavy or light (default office)
                        office: 6 h a day from 09:00, 150 keys, 20 clicks a
                                minute, 40 m of mouse travel an active hour,
                                a 10 min break after every 50 min, a 45 min
                                lunch, weekends off
                        heavy:  8 h a day from 08:00, 180 keys, 25 clicks,
                                60 m an hour, 30 min lunch, every day
                        light:  2 h every evening from 19:00, 100 keys,
                                15 clicks, 25 m an hour
  --hours H           active hours a day (breaks not counted)
  --keys N            key presses per active minute (average)
  --clicks N          mouse clicks per active minute (average)
  --meters N          metres of mouse travel per active hour (average)
  --start-hour H      local hour at which the day's activity begins
  --break-every M     minutes of activity between two breaks (0: no breaks)
  --break M           length of a break in minutes
  --lunch M           lunch break in minutes in the middle of the day (0: none)
  --weekends          also play on Saturdays and Sundays
  --weekends-off      rest on Saturdays and Sundays
  --policy-every M    the player acts every M simulated minutes and at the
                      end of each active block (default 1)
  --tick MS           milliseconds between two calls of the rules (default 250,
                      as the page does); a longer tick that divides a minute
                      runs faster but only approximates the page's play
  --no-prestige       never found a new keep
  --until-keep        stop at the end of the day the first new keep is
                      founded (--days is then a limit; default limit 3650)
  --check             every simulated day, check that the state survives JSON
                      and migration unchanged and holds no NaN; failures go to
                      stderr and make the exit status 1
  --summary, --quiet  print only the summary
  --help              show this text

Per 250 ms tick the counts vary around the averages: every active minute has
its own intensity (some minutes fast enough for Forge Fire, a few spent
reading), drawn from the simulator's own seeded generator, never from the
game state's.

Day columns: day number, date, gold at the end of the day, effective actions
of the day, rested pool at the day's first input (the night refills it),
Forge Fire minutes, tier (with s laid/sections while
sections are paid, b days/needed while building), building levels (market,
barracks, wall, forge, then tower, stable, siege yard, chapel as 1/0),
troops and power, waves fought/won/lost, bosses beaten, chests earned/opened,
the Champion's power, relics, map tiles explored, decorations owned, tasks
done, achievements.
`;

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------

const NUMBER_OPTS = {
  '--seed': 'seed', '--days': 'days', '--hours': 'hours', '--keys': 'keys',
  '--clicks': 'clicks', '--meters': 'meters', '--start-hour': 'startHour',
  '--break-every': 'breakEvery', '--break': 'breakLen', '--lunch': 'lunch',
  '--policy-every': 'policyEvery', '--tick': 'tick',
};

const FLAG_OPTS = {
  '--weekends': ['weekends', true], '--weekends-off': ['weekends', false],
  '--no-prestige': ['noPrestige', true], '--until-keep': ['untilKeep', true],
  '--check': ['check', true], '--summary': ['quiet', true], '--quiet': ['quiet', true],
  '--help': ['help', true], '-h': ['help', true],
};

const NUMBER_LIMITS = {
  seed: [-4294967296, 4294967296], days: [1, 36500], hours: [0, 24], keys: [0, 1200],
  clicks: [0, 1200], meters: [0, 100000], startHour: [0, 23], breakEvery: [0, 1440],
  breakLen: [0, 1440], lunch: [0, 1440], policyEvery: [1, 1440], tick: [250, 60000],
};

function parseArgs(argv) {
  const given = {};
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (FLAG_OPTS[arg]) {
      given[FLAG_OPTS[arg][0]] = FLAG_OPTS[arg][1];
    } else if (NUMBER_OPTS[arg] || arg === '--start' || arg === '--profile') {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      given[arg] = argv[++i];
    } else {
      throw new Error(`unknown option ${arg} (see --help)`);
    }
  }
  return resolveOptions(given);
}

function resolveOptions(given) {
  const profile = given['--profile'] || 'office';
  if (!PRESETS[profile]) throw new Error(`unknown profile ${profile} (office, heavy, light)`);
  const o = Object.assign({ seed: 1, days: 365, policyEvery: 1, tick: 250, profile }, PRESETS[profile]);
  for (const [flag, key] of Object.entries(NUMBER_OPTS)) {
    if (given[flag] === undefined) continue;
    const n = Number(given[flag]);
    const [lo, hi] = NUMBER_LIMITS[key];
    if (given[flag] === '' || !Number.isFinite(n) || n < lo || n > hi) {
      throw new Error(`${flag} must be a number from ${lo} to ${hi}`);
    }
    o[key] = n;
  }
  if (given.untilKeep && given['--days'] === undefined) o.days = 3650;
  if (MINUTE_MS % o.tick !== 0) throw new Error('--tick must divide a minute (250, 500, 1000, ... 60000)');
  o.policyEvery = Math.round(o.policyEvery);
  for (const key of ['weekends', 'noPrestige', 'untilKeep', 'check', 'quiet', 'help']) {
    if (given[key] !== undefined) o[key] = given[key];
  }
  o.days = Math.floor(o.days);
  o.start = parseDate(given['--start'] || '2026-01-07');
  return o;
}

function parseDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const d = m && new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  if (!d || d.getMonth() !== Number(m[2]) - 1 || d.getDate() !== Number(m[3])) {
    throw new Error(`--start must be a date YYYY-MM-DD, not ${text}`);
  }
  return { y: d.getFullYear(), m: d.getMonth(), d: d.getDate() };
}

// ---------------------------------------------------------------------------
// The simulated player's activity
// ---------------------------------------------------------------------------

// mulberry32 on a state of its own, so the activity never shifts a game draw.
function makeRng(seed) {
  let a = (Number(seed) ^ 0x5bd1e995) >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Active blocks of one local day as [start, end] times in ms.
function dayBlocks(o, date, rng) {
  const total = Math.round(o.hours * 60);
  if (total <= 0) return [];
  const jitter = Math.floor(rng() * 20);
  let t = new Date(date.y, date.m, date.d, o.startHour, jitter).getTime();
  const blocks = [];
  let done = 0;
  let lunchTaken = o.lunch <= 0;
  while (done < total) {
    let len = o.breakEvery > 0 ? Math.min(o.breakEvery, total - done) : total - done;
    if (!lunchTaken && done + len >= total / 2) len = Math.max(1, Math.round(total / 2 - done));
    blocks.push([t, t + len * MINUTE_MS]);
    done += len;
    t += len * MINUTE_MS;
    if (!lunchTaken && done >= total / 2) {
      lunchTaken = true;
      t += o.lunch * MINUTE_MS;
    } else {
      t += o.breakLen * MINUTE_MS;
    }
  }
  return blocks;
}

// Intensity of one active minute: most are steady, a fifth are fast enough
// for Forge Fire, a few are spent reading (clicks and mouse, no keys). The
// three kinds average to 1.
function minuteMood(rng, mood) {
  const u = rng();
  if (u < 0.05) {
    mood.keys = 0;
    mood.clicks = 2;
  } else if (u < 0.25) {
    mood.keys = 1.6 + 0.4 * rng();
    mood.clicks = 0.75 + 0.4 * rng();
  } else {
    mood.keys = 0.65 + 0.4 * rng();
    mood.clicks = 0.75 + 0.4 * rng();
  }
  mood.meters = 0.5 + rng();
  return mood;
}

// ---------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------

function newStats() {
  return {
    day: newDayStats(), tierDays: [], keeps: [], wavesLost: 0, frostTries: 0, frostDay: [],
    earned: {}, opened: [0, 0, 0, 0], bought: 0, traded: [0, 0, 0, 0], relicWhy: {}, bandits: [0, 0],
    forged: [], reforged: 0, tasks: 0, weekChests: 0, winters: [], errors: 0,
    income: { loot: 0, chests: 0, tasks: 0, map: 0, scrap: 0 }, stolen: 0, leftAtKeep: 0,
    spent: { tiers: 0, buildings: 0, troops: 0, merchant: 0, gear: 0 }, exp: newExpStats(),
  };
}

function newDayStats() {
  return { bosses: 0, earned: 0, tasks: 0, rested: null };
}

function tally(st, ev, ctx) {
  for (const e of ev) {
    switch (e.type) {
      case 'wave':
        st.income.loot += e.loot;
        st.stolen += e.stolen;
        if (e.gear && e.gear.scrap) st.income.scrap += e.gear.scrap;
        if (!e.won) st.wavesLost += 1;
        if (e.boss && e.won) st.day.bosses += 1;
        if (e.frost) {
          st.frostTries += 1;
          if (e.won) st.frostDay.push(ctx.day);
        }
        break;
      case 'chestGot':
        st.earned[e.why] = (st.earned[e.why] || 0) + 1;
        st.day.earned += 1;
        if (e.why === 'week') st.weekChests += 1;
        break;
      case 'tier':
        st.tierDays.push({ keep: ctx.keep, tier: e.tier, name: e.name, day: ctx.day });
        break;
      case 'relic':
        st.relicWhy[e.why] = (st.relicWhy[e.why] || 0) + 1;
        break;
      case 'tile':
        if (e.tile === 'bandits') st.bandits[e.won ? 0 : 1] += 1;
        st.income.map += e.gold || 0;
        break;
      case 'dupe':
        st.income.map += e.gold;
        break;
      case 'task':
        st.income.tasks += e.gold;
        st.tasks += 1;
        st.day.tasks += 1;
        break;
      case 'winter':
        st.winters.push({ startDay: ctx.day });
        break;
      default:
    }
  }
}

// ---------------------------------------------------------------------------
// The careful player
// ---------------------------------------------------------------------------

// The player looks after the company every so many active minutes.
const COMPANY_EVERY = 15;

const LEVELLED = Object.keys(Fortress.CFG.buildings).filter((id) => !Fortress.CFG.buildings[id].once);
const ONCE = Object.keys(Fortress.CFG.buildings).filter((id) => Fortress.CFG.buildings[id].once);

// Every player action is followed by the task and achievement checks, as the
// page does after a click.
// Runs a player operation and books the gold it took under `kind`.
function paid(s, st, kind, op) {
  const before = s.gold;
  const result = op();
  if (before > s.gold) st.spent[kind] += before - s.gold;
  return result;
}

function act(s, now, st, ctx, done, ev = []) {
  if (!done) return false;
  Fortress.checkTask(s, ev);
  Fortress.checkAch(s, now, ev);
  tally(st, ev, ctx);
  return true;
}

function openChests(s, now, st, ctx) {
  while (s.chest.queue.length) {
    const res = Fortress.openChest(s, 0);
    st.opened[res.r] += 1;
    for (const it of res.items) {
      if (it.k === 'gold') st.income.chests += it.n;
      if (it.k === 'gear' && it.scrap) st.income.scrap += it.scrap;
      if (it.k === 'relic') st.relicWhy.chest = (st.relicWhy.chest || 0) + 1;
    }
    act(s, now, st, ctx, true);
  }
}

function tradeDupes(s, now, st, ctx) {
  for (let k = 0; k <= 3; k++) {
    const ev = [];
    while (Fortress.trade(s, k, ev)) st.traded[k] += 1;
    act(s, now, st, ctx, ev.length > 0, ev);
  }
}

function tendGear(s, now, st, ctx) {
  act(s, now, st, ctx, Fortress.equipBest(s) > 0);
  const scrap = Fortress.scrapJunk(s);
  st.income.scrap += scrap;
  act(s, now, st, ctx, scrap > 0);
  for (const leg of Fortress.LEGENDS) {
    const st0 = Fortress.legendState(s, leg.id);
    if (st0 && st0.cost !== null && s.gold >= st0.cost && paid(s, st, 'gear', () => Fortress.forgeLegend(s, leg.id))) {
      st.forged.push({ id: leg.id, day: ctx.day });
      act(s, now, st, ctx, true);
      act(s, now, st, ctx, Fortress.equipBest(s) > 0);
    }
  }
  for (const g of Fortress.GEAR) {
    const cost = Fortress.reforgeCost(s, g.slot);
    if (cost !== null && s.gold >= cost && paid(s, st, 'gear', () => Fortress.reforge(s, g.slot))) {
      st.reforged += 1;
      act(s, now, st, ctx, true);
    }
  }
  for (let guard = 0; guard < 20; guard++) {
    const i = bagReforge(s);
    if (i < 0 || !paid(s, st, 'gear', () => Fortress.reforge(s, i))) break;
    st.reforged += 1;
    act(s, now, st, ctx, true);
    act(s, now, st, ctx, Fortress.equipBest(s) > 0);
  }
}

// A bagged epic or legendary piece worth reforging: one that, brought up to
// the current gear base, beats what is worn (a legendary left at a new
// keep's low level, for instance).
function bagReforge(s) {
  const base = Fortress.gearBase(s);
  return s.hero.bag.findIndex((it, i) => {
    const cost = Fortress.reforgeCost(s, i);
    if (cost === null || s.gold < cost) return false;
    const worn = s.hero.eq[it.slot];
    return Fortress.gearValue(s, Object.assign({}, it, { lv: base })) > Fortress.gearValue(s, worn);
  });
}

const rarityOf = (id) => (id ? Fortress.DECO_BY_ID[id].r : -2);

// Shows the rarest owned piece in every slot; while the day's task asks for a
// placement, shows another owned piece first.
function tendDeco(s, now, st, ctx) {
  const task = s.today.task;
  const wantSwap = task && task.id === 'deco' && !task.done;
  for (const { id: slot } of Fortress.SLOTS) {
    const owned = Fortress.DECO.filter((d) => d.slot === slot && (d.r < 0 || s.curios[d.id] > 0));
    let best = s.deco[slot];
    for (const d of owned) if (d.r > rarityOf(best)) best = d.id;
    if (wantSwap && !(task.done)) {
      const other = owned.find((d) => d.id !== s.deco[slot]);
      if (other) act(s, now, st, ctx, Fortress.equip(s, slot, other.id));
    }
    if (best !== s.deco[slot]) act(s, now, st, ctx, Fortress.equip(s, slot, best));
  }
}

// Cheapest building level that keeps within the tier's cap (or an open
// one-off building); with `anyLevel`, levels above the cap count too.
function cheapestBuild(s, anyLevel) {
  let best = null;
  let bestCost = Infinity;
  const cap = Fortress.cap(s);
  for (const id of LEVELLED) {
    const b = s.buildings[id];
    if (b.cond > 0 || (!anyLevel && b.lvl >= cap)) continue;
    const cost = Fortress.buildingCost(s, id).gold;
    if (cost < bestCost) [best, bestCost] = [id, cost];
  }
  for (const id of ONCE) {
    const b = s.buildings[id];
    if (b.lvl > 0 || b.cond > 0 || !Fortress.onceOpen(s, id)) continue;
    const cost = Fortress.buildingCost(s, id).gold;
    if (cost < bestCost) [best, bestCost] = [id, cost];
  }
  return best && { id: best, cost: bestCost };
}

// Gold a careful player keeps for the next tier section.
function tierReserve(s) {
  const tiers = Fortress.CFG.tiers;
  if (!s.build) return Fortress.sectionCost(s);
  const next = tiers[s.build.tier + 1];
  return next ? Math.round(next.cost / (next.sections || 1)) : 0;
}

function spendGold(s, now, st, ctx) {
  while (Fortress.canStartTier(s)) act(s, now, st, ctx, paid(s, st, 'tiers', () => Fortress.startTier(s)));
  for (let guard = 0; guard < 100; guard++) {
    const next = cheapestBuild(s, false);
    if (!next || s.gold < next.cost) break;
    if (!act(s, now, st, ctx, paid(s, st, 'buildings', () => Fortress.build(s, next.id)))) break;
  }
  paid(s, st, 'troops', () => Fortress.autoTrain(s));
  act(s, now, st, ctx, true);
  const task = s.today.task;
  if (task && !task.done && task.id === 'build') {
    const next = cheapestBuild(s, true);
    if (next && next.cost <= Fortress.taskGold(s) && s.gold >= next.cost) {
      act(s, now, st, ctx, paid(s, st, 'buildings', () => Fortress.build(s, next.id)));
    }
  }
  buyChests(s, now, st, ctx, task);
}

function buyChests(s, now, st, ctx, task) {
  const shopTask = task && !task.done && task.id === 'shop';
  for (let guard = 0; guard < 10; guard++) {
    const price = Fortress.chestPrice(s);
    const rich = s.gold >= 10 * price && s.gold - price >= tierReserve(s) && !cheapestBuild(s, false);
    if (!(rich || (shopTask && guard === 0 && s.gold >= price))) break;
    const ev = [];
    if (!act(s, now, st, ctx, paid(s, st, 'merchant', () => Fortress.buyChest(s, ev)), ev)) break;
    st.bought += 1;
  }
}

function play(s, now, st, ctx, o) {
  openChests(s, now, st, ctx);
  tradeDupes(s, now, st, ctx);
  openChests(s, now, st, ctx);
  tendGear(s, now, st, ctx);
  tendDeco(s, now, st, ctx);
  spendGold(s, now, st, ctx);
  openChests(s, now, st, ctx);
  const left = s.gold;
  if (!o.noPrestige && s.tier === Fortress.CFG.tiers.length - 1 && Fortress.prestige(s, now)) {
    st.leftAtKeep += left;
    st.keeps.push({ day: ctx.day, fame: s.fame });
    ctx.keep += 1;
    act(s, now, st, ctx, true);
  }
}

// ---------------------------------------------------------------------------
// One simulated day
// ---------------------------------------------------------------------------

// Feeds the rules tick by tick through one active block, then lets the driver
// run on for its quiet minute; the player acts every policy interval.
function playBlock(sim, block) {
  const { s, st, ctx, o, rng, inp, mood } = sim;
  const [from, to] = block;
  const perTick = o.tick / MINUTE_MS;
  const minuteTicks = MINUTE_MS / o.tick;
  const policyTicks = o.policyEvery * minuteTicks;
  const companyTicks = COMPANY_EVERY * minuteTicks;
  let lastAct = -Infinity;
  let tick = 0;
  for (let t = from + o.tick; t <= to + IDLE_TAIL_MS; t += o.tick, tick++) {
    const active = t <= to;
    if (active) {
      if (tick % minuteTicks === 0) minuteMood(rng, mood);
      inp.keys = Math.floor(o.keys * perTick * mood.keys + rng());
      inp.clicks = Math.floor(o.clicks * perTick * mood.clicks + rng());
      inp.meters = ((o.meters * perTick) / 60) * mood.meters;
      if (inp.keys + inp.clicks + inp.meters > 0) lastAct = t;
    } else {
      inp.keys = inp.clicks = inp.meters = 0;
    }
    if (t - lastAct > IDLE_TAIL_MS) break;
    const eff = s.totals.eff;
    const ev = Fortress.input(s, inp, t);
    if (ev.length) tally(st, ev, ctx);
    if (s.exp.run) tickRun(sim, t, s.totals.eff - eff);
    if (st.day.rested === null) st.day.rested = s.rested;
    if (active && tick % policyTicks === policyTicks - 1) play(s, t, st, ctx, o);
    if (active && tick % companyTicks === 0) tendCompany(sim, t, sim.dayEnd);
  }
  const end = Math.min(to + IDLE_TAIL_MS, s.lastInput);
  play(s, end, st, ctx, o);
  tendCompany(sim, end, sim.dayEnd);
}

function simulateDay(sim, date) {
  const { o } = sim;
  const weekday = new Date(date.y, date.m, date.d).getDay();
  const resting = !o.weekends && (weekday === 0 || weekday === 6);
  const blocks = dayBlocks(o, date, sim.rng);
  sim.dayEnd = blocks.length ? blocks[blocks.length - 1][1] : 0;
  if (!resting) for (const b of blocks) playBlock(sim, b);
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

const pad = (v, w) => String(v).padStart(w);
const padR = (v, w) => String(v).padEnd(w);
const dateText = (d) => `${d.y}-${String(d.m + 1).padStart(2, '0')}-${String(d.d).padStart(2, '0')}`;

function compact(n) {
  const a = Math.abs(n);
  if (a >= 1e9) return (n / 1e9).toFixed(2) + 'G';
  if (a >= 1e6) return (n / 1e6).toFixed(2) + 'M';
  if (a >= 1e4) return (n / 1e3).toFixed(1) + 'k';
  return String(Math.round(n));
}

const HEADER =
  '  day date       gold     eff    rest fire tier       buildings        troops/power     waves/won/lost boss chests hero    rel map deco task ach';

function tierText(s) {
  if (s.build) return `${s.tier} b${s.build.days}/${Fortress.CFG.tiers[s.build.tier].days}`;
  if (s.site) return `${s.tier} s${s.site.laid}/${Fortress.CFG.tiers[s.site.tier].sections}`;
  return String(s.tier);
}

function buildingsText(s) {
  const lv = (id) => s.buildings[id].lvl;
  const once = ONCE.map((id) => (lv(id) > 0 ? 1 : 0)).join('');
  return `${LEVELLED.map(lv).join('/')} ${once}`;
}

function dayRow(sim, dayNo, date) {
  const { s, st } = sim;
  const key = date.y * 10000 + (date.m + 1) * 100 + date.d;
  const t = s.today.key === key ? s.today : null;
  const waves = t ? t.waves : 0;
  const won = t ? t.won : 0;
  const fire = t && t.fire ? t.fire : 0;
  return [
    pad(dayNo, 5), padR(dateText(date), 10), pad(compact(s.gold), 8), pad(compact(t ? t.eff : 0), 7),
    pad(compact(st.day.rested === null ? s.rested : st.day.rested), 7), pad(Math.floor(fire), 4), padR(tierText(s), 10),
    padR(buildingsText(s), 16),
    pad(`${Fortress.troopCount(s)}/${compact(Fortress.power(s))}`, 14),
    pad(`${waves}/${won}/${waves - won}`, 17), pad(st.day.bosses, 4),
    pad(`${st.day.earned}/${t ? t.chests : 0}`, 6), pad(compact(Fortress.heroPower(s)), 7),
    pad(s.relics.length, 3), pad(s.map.explored, 3), pad(Fortress.decoCount(s), 4),
    pad(st.day.tasks, 4), pad(Object.keys(s.ach).length, 3),
  ].join(' ');
}

function summary(sim, daysRun) {
  const { s, st, o } = sim;
  const lines = [];
  const out = (text) => lines.push(text);
  out('');
  out(`Summary: seed ${o.seed}, profile ${o.profile}, ${daysRun} days from ${dateText(o.start)}`);
  out(`  activity: ${o.hours} h/day from ${o.startHour}:00, ${o.keys} keys and ${o.clicks} clicks/min, ` +
    `${o.meters} m/h, breaks ${o.breakLen} min every ${o.breakEvery} min, lunch ${o.lunch} min, ` +
    `weekends ${o.weekends ? 'played' : 'off'}`);
  tierLines(st, out);
  out(`  new keeps: ${st.keeps.length ? st.keeps.map((k) => `day ${k.day} (fame ${k.fame})`).join(', ') : 'none'}`);
  out(`  now: keep ${s.prestiges + 1}, tier ${s.tier} ${Fortress.CFG.tiers[s.tier].name}, gold ${compact(s.gold)}, ` +
    `power ${compact(Fortress.power(s))}, troops ${Fortress.troopCount(s)}/${Math.floor(Fortress.slots(s))}, ` +
    `buildings ${buildingsText(s)}`);
  out(`  waves: ${s.totals.waves} fought, ${s.totals.won} won, ${st.wavesLost} lost; highest won this keep ` +
    `${s.wave.maxWon}; bosses ${s.totals.bosses}; troops fallen ${s.totals.fallen || 0}; ` +
    `buildings repaired ${s.totals.repaired}`);
  out(`  Frost King: ${st.frostTries} fights, beaten on ${st.frostDay.length ? st.frostDay.map((d) => 'day ' + d).join(', ') : 'no day'}`);
  const earned = Object.keys(st.earned).sort().map((k) => `${k} ${st.earned[k]}`).join(', ');
  out(`  chests: earned ${earned || 'none'}; opened ${st.opened.reduce((a, b) => a + b, 0)} ` +
    `(wooden/iron/golden/royal ${st.opened.join('/')}, ${compact(st.income.chests)} gold); ` +
    `bought ${st.bought}; trades by rarity traded ${st.traded.join('/')}; royal week chests ${st.weekChests}`);
  goldLines(s, st, out);
  gearLines(s, st, out);
  const why = Object.keys(st.relicWhy).sort().map((k) => `${k} ${st.relicWhy[k]}`).join(', ');
  out(`  relics: ${s.relics.length}/${Fortress.RELICS.length} (${why || 'none'})`);
  out(`  map: ${s.map.explored}/64 tiles, gold bonus +${Math.round(s.map.goldBonus * 100)}%, ` +
    `slots +${s.map.slotBonus}, bandits won ${st.bandits[0]} lost ${st.bandits[1]}`);
  decoLines(s, out);
  winterLines(st, out);
  out(`  tasks done: ${st.tasks}`);
  expLines(sim, out);
  achLines(sim, out);
  out(`  score: ${Fortress.score(s)}`);
  return lines;
}

function tierLines(st, out) {
  const keeps = new Map();
  for (const t of st.tierDays) {
    if (!keeps.has(t.keep)) keeps.set(t.keep, []);
    keeps.get(t.keep).push(`${t.name} ${t.day}`);
  }
  if (!keeps.size) out('  days to each tier: none reached');
  for (const [keep, list] of keeps) out(`  days to each tier (keep ${keep}): ${list.join(', ')}`);
}

// Typing's share is what the other sources leave unexplained.
function goldLines(s, st, out) {
  const inc = st.income;
  const spent = Object.values(st.spent).reduce((a, b) => a + b, 0);
  const known = Object.values(inc).reduce((a, b) => a + b, 0);
  const typing = s.gold + spent + st.stolen + st.leftAtKeep - known;
  const list = (rec) => Object.keys(rec).map((k) => `${k} ${compact(rec[k])}`).join(', ');
  out(`  gold earned: typing ${compact(typing)}, ${list(inc)}; stolen ${compact(st.stolen)}; ` +
    `left behind at new keeps ${compact(st.leftAtKeep)}`);
  out(`  gold spent: ${list(st.spent)}`);
}

function gearLines(s, st, out) {
  const worn = Fortress.GEAR.map((g) => {
    const it = s.hero.eq[g.slot];
    if (!it) return `${g.slot} -`;
    return `${Fortress.gearName(it)} (${Fortress.RARITY[it.r]}, ${compact(Fortress.gearPower(it, s))})`;
  });
  out(`  Champion: power ${compact(Fortress.heroPower(s))}, gear base ${compact(Fortress.gearBase(s))}, ` +
    `bag ${s.hero.bag.length}, parts ${Object.keys(s.hero.parts).length}, reforged ${st.reforged}, ` +
    `forged ${st.forged.length ? st.forged.map((f) => `${f.id} day ${f.day}`).join(', ') : 'none'}`);
  out(`    wears: ${worn.join('; ')}`);
}

function decoLines(s, out) {
  const shown = Fortress.SLOTS.map(({ id: slot }) => {
    const id = s.deco[slot];
    return `${slot} ${id ? Fortress.DECO_BY_ID[id].name : '-'}`;
  });
  out(`  decorations: ${Fortress.decoCount(s)} owned, delivery ${Fortress.decoWave(s)}; shows ${shown.join(', ')}`);
}

function winterLines(st, out) {
  if (!st.winters.length) out('  Midwinter: no season played');
  for (const w of st.winters) {
    const end = w.end || {};
    out(`  Midwinter from day ${w.startDay}: gifts ${end.gifts || 0}, winter chests opened ${end.opened || 0}, ` +
      `Frost King ${end.king ? 'beaten' : 'not beaten'}, pieces ${end.pieces || 0}/4` +
      `${end.setDone ? ' (set complete)' : ''}`);
  }
}

function achLines(sim, out) {
  const { s } = sim;
  const list = Fortress.ACHIEVEMENTS.filter((a) => s.ach[a.id] !== undefined)
    .map((a) => ({ id: a.id, day: sim.dayOfTime(s.ach[a.id]) }))
    .sort((a, b) => a.day - b.day);
  out(`  achievements: ${list.length}/${Fortress.ACHIEVEMENTS.length}`);
  for (let i = 0; i < list.length; i += 6) {
    out('    ' + list.slice(i, i + 6).map((a) => `${a.id} ${a.day}`).join(', '));
  }
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

const WINTER_IDS = ['c-yule', 'c-holly', 'c-ginger', 'c-crown'];

function noteWinter(sim) {
  const { s, st } = sim;
  const w = st.winters[st.winters.length - 1];
  if (!w || !s.winter) return;
  w.end = {
    gifts: s.winter.gifts, opened: s.winter.opened, king: s.winter.king,
    pieces: WINTER_IDS.filter((id) => s.curios[id] > 0).length, setDone: Fortress.setDone(s, 'midwinter'),
  };
}

function hasNaN(x) {
  if (typeof x === 'number') return !Number.isFinite(x);
  if (x && typeof x === 'object') return Object.values(x).some(hasNaN);
  return false;
}

function checkState(sim, dayNo) {
  const { s } = sim;
  const text = JSON.stringify(s);
  const problems = [];
  if (hasNaN(s)) problems.push('a number that is NaN or infinite');
  const copy = JSON.parse(text);
  const back = Fortress.migrate(copy, s.lastInput);
  if (back === null) problems.push('migrate rejected the state');
  else if (JSON.stringify(back) !== text) problems.push('migrate changed the state');
  else if (JSON.stringify(FortressExp.ensure(back)) !== JSON.stringify(s.exp)) problems.push('ensure changed the expedition record');
  if (s.gold < 0) problems.push(`negative gold ${s.gold}`);
  // A damaged Barracks shrinks the slots without sending troops away, so
  // compare with the slots of the Barracks' full level.
  const fullSlots = 10 + 5 * s.buildings.barracks.lvl + s.map.slotBonus;
  if (Fortress.troopCount(s) > fullSlots) problems.push(`${Fortress.troopCount(s)} troops in ${fullSlots} slots`);
  for (const p of problems) process.stderr.write(`check failed on day ${dayNo}: ${p}\n`);
  sim.st.errors += problems.length;
}

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------

function addDays(date, n) {
  const d = new Date(date.y, date.m, date.d + n);
  return { y: d.getFullYear(), m: d.getMonth(), d: d.getDate() };
}

function newSim(o) {
  const t0 = new Date(o.start.y, o.start.m, o.start.d, 0, 0).getTime();
  const s = Fortress.create(o.seed, t0);
  FortressExp.ensure(s);
  const sim = {
    o, s, st: newStats(), ctx: { day: 1, keep: 1 }, rng: makeRng(o.seed),
    inp: { keys: 0, clicks: 0, meters: 0 }, mood: { keys: 1, clicks: 1, meters: 1 }, dayByKey: new Map(), dayEnd: 0,
  };
  sim.dayOfTime = (t) => sim.dayByKey.get(Fortress.dayKey(t)) || 0;
  return sim;
}

// Runs the whole simulation; `write` receives each output line.
function simulate(o, write) {
  const sim = newSim(o);
  if (!o.quiet) write(HEADER);
  let daysRun = 0;
  for (let i = 0; i < o.days; i++) {
    const date = addDays(o.start, i);
    sim.ctx.day = i + 1;
    sim.dayByKey.set(date.y * 10000 + (date.m + 1) * 100 + date.d, i + 1);
    sim.st.day = newDayStats();
    simulateDay(sim, date);
    noteWinter(sim);
    if (o.check) checkState(sim, i + 1);
    if (!o.quiet) write(dayRow(sim, i + 1, date));
    daysRun = i + 1;
    if (o.untilKeep && sim.st.keeps.length) break;
  }
  for (const line of summary(sim, daysRun)) write(line);
  return sim;
}

function main(argv) {
  let o;
  try {
    o = parseArgs(argv);
  } catch (err) {
    process.stderr.write(`simulate: ${err.message}\n`);
    return 2;
  }
  if (o.help) {
    process.stdout.write(HELP);
    return 0;
  }
  const started = process.hrtime.bigint();
  const chunks = [];
  const sim = simulate(o, (line) => {
    chunks.push(line);
    if (chunks.length >= 64) process.stdout.write(chunks.splice(0).join('\n') + '\n');
  });
  if (chunks.length) process.stdout.write(chunks.join('\n') + '\n');
  const secs = Number(process.hrtime.bigint() - started) / 1e9;
  process.stderr.write(`simulated ${sim.ctx.day} days in ${secs.toFixed(1)} s\n`);
  return sim.st.errors ? 1 : 0;
}

const OPTION_NAMES = [...Object.keys(NUMBER_OPTS), ...Object.keys(FLAG_OPTS), '--start', '--profile'];

module.exports = { simulate, parseArgs, PRESETS, HEADER, OPTION_NAMES };

if (require.main === module) process.exitCode = main(process.argv.slice(2));

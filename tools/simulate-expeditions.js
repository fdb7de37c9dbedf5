// The simulated player's company: hires to fill the roster, equips upgrades,
// sells junk, and sends the strongest party to the hardest place it expects
// to clear before the day's play ends. Used by tools/simulate.js.
'use strict';

const path = require('path');
const Fortress = require(path.join(__dirname, '..', 'web', 'assets', 'js', 'fortress.js'));
const X = require(path.join(__dirname, '..', 'web', 'assets', 'js', 'expedition.js'));

// A run is started only when the whole run is expected to be won at least
// this often, with the focus the player's recent typing would give (a
// little less, for breaks).
const MIN_ESTIMATE = 0.5;
const FOCUS_SHARE = 0.8;
// Hiring may take at most this share of the gold at hand.
const HIRE_SHARE = 0.25;

function newExpStats() {
  return { runs: {}, hired: 0, fallen: 0, wounded: 0, gold: 0, sold: 0, legends: 0, heroGear: 0, parts: 0, freedDay: 0 };
}

function tallyRun(sim, events) {
  const x = sim.st.exp;
  for (const e of events) {
    if (e.k === 'enc') {
      if (e.loot.some((it) => it.r === 4)) x.legends += 1;
      if (e.heroGear) x.heroGear += 1;
      if (e.part) x.parts += 1;
      continue;
    }
    if (e.k !== 'done') continue;
    const key = e.place.id + (e.heroic ? ':h' : '');
    const row = x.runs[key] || (x.runs[key] = [0, 0]);
    row[e.won ? 0 : 1] += 1;
    x.gold += e.gold;
    if (e.freed) x.freedDay = sim.ctx.day;
    if (e.loss) {
      x.fallen += e.loss.fallen.length;
      if (e.loss.wounded) x.wounded += 1;
    }
  }
}

// Ticks the run with the effective actions of the last input.
function tickRun(sim, now, eff) {
  const events = X.tick(sim.s, now, eff);
  if (events.length) tallyRun(sim, events);
}

function hireFill(sim, now) {
  const { s } = sim;
  const t = X.tavern(s, now);
  while (s.exp.roster.length < X.rosterMax(s) && t.offers.length) {
    const offer = bestOffer(s, t.offers);
    if (X.hireCost(s, offer) > HIRE_SHARE * s.gold || !X.hire(s, offer.id, now)) break;
    sim.st.exp.hired += 1;
  }
}

// A raid needs two tanks and four healers: offers of a missing role come
// first, then the highest level.
function bestOffer(s, offers) {
  const count = (role) => s.exp.roster.filter((m) => X.roleOf(m) === role).length;
  const want = count('tank') < 2 ? 'tank' : count('heal') < 4 ? 'heal' : null;
  const ranked = offers.slice().sort((a, b) => b.lv - a.lv);
  return ranked.find((m) => X.roleOf(m) === want) || ranked[0];
}

// The strongest party for a place: the roles it needs first, then the
// highest effective levels.
function pickParty(s, kind, now) {
  const need = X.CFG.need[kind];
  const free = X.members(s).filter((m) => m.id !== 'hero' || X.woundedLeft(s, now) === 0);
  free.sort((a, b) => X.effLv(b) - X.effLv(a));
  const party = [];
  for (const role of ['tank', 'heal']) party.push(...free.filter((m) => X.roleOf(m) === role).slice(0, need[role]));
  for (const m of free) if (party.length < X.CFG.partySize[kind] && !party.includes(m)) party.push(m);
  return party.map((m) => m.id);
}

// The best place the party is expected to clear and can finish before
// `until`: raids before dungeons (they lead to the free land and pay the
// weekly bonus), then the highest level (heroic counts four higher).
function choosePlace(s, now, until, focus) {
  const options = [];
  for (const p of X.PLACES) {
    options.push({ p, heroic: false, L: p.L });
    if (s.exp.free) options.push({ p, heroic: true, L: p.L + X.CFG.heroicLv });
  }
  const rank = (o) => (o.p.raid ? 100 : 0) + o.L;
  options.sort((a, b) => rank(b) - rank(a));
  for (const o of options) {
    if (now + X.CFG.minutes(o.p.raid ? 'raid' : 'dungeon', o.p.L) * 60000 > until) continue;
    const ids = pickParty(s, o.p.raid ? 'raid' : 'dungeon', now);
    if (!X.canStart(s, o.p.id, ids, o.heroic, now)) continue;
    if (X.estimate(s, o.p.id, ids, focus, o.heroic).all >= MIN_ESTIMATE) return { id: o.p.id, ids, heroic: o.heroic };
  }
  return null;
}

// Focus the player expects from the effective actions per second since the
// last look.
function expectedFocus(sim, now) {
  const { s } = sim;
  const last = sim.expSeen || { t: now, eff: s.totals.eff };
  sim.expSeen = { t: now, eff: s.totals.eff };
  const secs = (now - last.t) / 1000;
  if (secs <= 0) return 0;
  return FOCUS_SHARE * Math.min(1, (s.totals.eff - last.eff) / secs / X.CFG.focusRate);
}

// The player's expedition round: `until` is the end of the day's play.
function tendCompany(sim, now, until) {
  const { s } = sim;
  const focus = expectedFocus(sim, now);
  if (!s.exp.run) hireFill(sim, now);
  X.equipBestAll(s);
  sim.st.exp.sold += X.sellJunk(s);
  if (s.exp.run) return;
  const pick = choosePlace(s, now, until, focus);
  if (pick) X.start(s, pick.id, pick.ids, now, pick.heroic);
}

function expLines(sim, out) {
  const { s, st } = sim;
  const x = st.exp;
  const runs = X.PLACES.flatMap((p) => [p.id, p.id + ':h'])
    .filter((k) => x.runs[k])
    .map((k) => `${k} ${x.runs[k][0]}/${x.runs[k][1]}`);
  out(`  expeditions: runs won/lost ${runs.length ? runs.join(', ') : 'none'}; gold from runs ${x.gold}, ` +
    `sold ${x.sold}; raid legendaries ${x.legends}, castle pieces ${x.heroGear}, legendary parts ${x.parts}`);
  const h = s.exp.hero.lv;
  const levels = s.exp.roster.map((m) => m.lv).sort((a, b) => b - a);
  out(`  company: ${s.exp.roster.length}/${X.rosterMax(s)} members at levels ${levels.join('/') || '-'}; ` +
    `Champion tank ${h.tank}, heal ${h.heal}, dps ${h.dps}; hired ${x.hired}, fallen ${x.fallen}, ` +
    `Champion wounded ${x.wounded}; bag ${s.exp.bag.length}`);
  const ach = ['dungeon-1', 'raid-1', 'sauros'].map((id) => `${id} ${s.ach[id] !== undefined ? 'day ' + sim.dayOfTime(s.ach[id]) : '-'}`);
  out(`  land freed: ${x.freedDay ? 'day ' + x.freedDay : 'not yet'}; expedition achievements: ${ach.join(', ')}`);
}

module.exports = { newExpStats, tickRun, tendCompany, expLines };

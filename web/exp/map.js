// The Expedition tab's map view: the markers over the land map, the place
// card with the chosen party and its odds, the card of the run under way and
// the last run's card.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  const A = root.CMApp || need('../app.js');
  const E = root.CMApp ? A.exp : need('../exp-ui.js');
  const { F, esc, ic, fmt, pct, bar } = A;
  const { X, CFG, SEATS, ROLE_IC, dis, good } = E;

  const at = (p) => ' style="left:' + Number(p.x) + '%;top:' + Number(p.y) + '%"';

  // A marker per place at its spot on the land map, and the castle's.
  function landHTML(s, x) {
    const ex = s.exp;
    const home = '<span class="mk home"' + at(X.FORTRESS_AT) + ' data-tt="xp:home">' + ic('tower') + '</span>';
    return home + X.PLACES.map((p) => {
      const cls = ['mk'];
      if (p.raid) cls.push('raid');
      if (X.locked(s, p)) cls.push('locked');
      if (p.final) cls.push('final');
      if (p.id === x.place) cls.push('sel');
      if (ex.run && ex.run.place === p.id) cls.push('running');
      if (ex.cleared[p.id] > 0) cls.push('cleared');
      return '<button type="button" class="' + cls.join(' ') + '"' + at(p) + ' data-xplace="' + esc(p.id) + '" data-tt="xp:' + esc(p.id) +
        '" aria-label="' + esc(p.name) + '">' + ic(p.raid ? 'skull' : 'lair') + '<small>' + p.L + '</small></button>';
    }).join('');
  }

  function seatHTML(s, id, p) {
    if (!id) return '<span class="seat empty">+</span>';
    const m = X.member(s, id);
    return '<button type="button" class="seat" data-xout="' + esc(id) + '" title="' + esc(m.name) + '">' + ic(X.classIcon(m)) +
      (p.raid ? '' : ic(ROLE_IC[X.roleOf(m)])) + '<small>' + m.lv + '</small></button>';
  }

  // The coming wave's odds with and without the Champion's power.
  function waveOdds(s) {
    const n = s.wave.n;
    if (n === 1) return [1, 1];
    const boss = F.preview(s).boss;
    const W = F.waveStrength(s, n);
    const K = F.power(s, boss);
    return [F.winChance(W, K), F.winChance(W, K - F.heroPower(s, boss))];
  }

  function heroNote(s, party, now) {
    if (party.includes('hero')) {
      const [full, without] = waveOdds(s);
      return '<p class="warn away" title="While the Champion is away, the fortress fights with troops and walls only">' + ic('hero') + '→' +
        ic('lair') + ' wave ' + pct(full) + ' → ' + pct(without) + '</p>';
    }
    if (E.woundedNow(s, now)) return '<p class="warn">' + ic('hero') + ' ✚ ' + E.timeLeft(s.exp.hero.wounded - now) + '</p>';
    return '';
  }

  function partyHTML(s, x, p, heroic, now) {
    const party = E.cleanParty(s, x, now);
    const seats = [];
    for (let i = 0; i < SEATS(p); i++) seats.push(seatHTML(s, party[i], p));
    let h = '<div class="seats' + (p.raid ? ' compact' : '') + '">' + seats.join('') + '</div>';
    const counts = { tank: 0, heal: 0, dps: 0 };
    for (const id of party) counts[X.roleOf(X.member(s, id))] += 1;
    h += '<div class="row"><button type="button" data-xauto title="Best party: ' + (p.raid ? '2 tanks, 4 healers' : 'tank, healer') +
      ', damage">auto</button>' + Object.keys(counts).map((r) => ic(ROLE_IC[r]) + counts[r]).join(' ') + '</div>';
    const bench = X.members(s).filter((m) => E.available(s, m, now) && !party.includes(m.id));
    const free = party.length < SEATS(p);
    h += '<div class="bench">' + bench.map((m) => '<button type="button" class="chip" data-xin="' + esc(m.id) + '"' + dis(free) + '>' +
      ic(ROLE_IC[X.roleOf(m)]) + esc(m.name) + ' ' + m.lv + '</button>').join('') + '</div>';
    if (party.length) {
      const e0 = X.estimate(s, p.id, party, 0, heroic);
      const e1 = X.estimate(s, p.id, party, 1, heroic);
      h += '<div class="odds" title="Chance to clear: without typing · typing the whole run"><span class="' + good(e0.all) + '">' +
        ic('rested') + pct(e0.all) + '</span> <span class="' + good(e1.all) + '">' + ic('key') + pct(e1.all) + '</span></div>';
      const notes = X.partyScore(s, party, p.raid ? 'raid' : 'dungeon', 'boss').notes;
      if (notes.length) h += '<p class="warn">' + esc(notes.join(' · ')) + '</p>';
    }
    h += heroNote(s, party, now);
    const can = X.canStart(s, p.id, party, heroic, now);
    return h + '<button type="button" class="primary" data-xstart' + dis(can) + '>Start</button>';
  }

  function placeCard(s, x, now) {
    const ex = s.exp;
    const p = X.PLACE_BY_ID[x.place];
    const heroic = E.heroicOn(s, x);
    let h = '<div class="card place"><div class="head">' + ic(p.raid ? 'skull' : 'lair') + (heroic ? 'Heroic ' : '') + esc(p.name) +
      '<span class="r">' + E.lvRange(p, heroic) + ' · ' + SEATS(p) + ic('troops') + ' · ' + CFG.minutes(p.raid ? 'raid' : 'dungeon', p.L) +
      ' min</span></div>';
    if (X.locked(s, p)) return h + '<p class="lock">' + ic('lock') + 'clear ' + esc(X.PLACE_BY_ID[p.needs].name) + ' first</p></div>';
    if (ex.free) {
      h += '<div class="mode" title="' + CFG.heroicLv + ' levels harder · loot ' + CFG.heroicIl +
        ' item levels higher and one rarity better"><button type="button" data-xheroic="0"' + (heroic ? '' : ' class="on"') +
        '>Normal</button><button type="button" data-xheroic="1"' + (heroic ? ' class="on"' : '') + '>' + ic('skull') + 'Heroic</button></div>';
    }
    if (p.raid && X.weeklyOpen(s, p, now, heroic)) {
      h += '<p class="weekly" title="First clear this week: ' + CFG.weeklyLoot + ' more pieces from the last boss, gold ×' + CFG.weeklyGold +
        '">★ weekly bonus open</p>';
    }
    h += '<ul class="bosses">' + p.bosses.map((b, i) => '<li' + (i === p.bosses.length - 1 ? ' class="final"' : '') + '>' + ic('boss') +
      esc(b) + '</li>').join('') + '</ul>';
    if (p.lore) h += '<p class="lore"><i>“' + esc(p.lore) + '”</i></p>';
    return h + partyHTML(s, x, p, heroic, now) + '</div>';
  }

  // The chance of the fight under way, with the typing so far.
  function fightChance(s, run, p) {
    const type = X.encsOf(p)[run.step];
    const score = X.partyScore(s, run.party, p.raid ? 'raid' : 'dungeon', type).score;
    return X.chance(score + CFG.focusLv * X.focusOf(run, run.step) - X.encReq(p, type, run.heroic));
  }

  function runCard(s, now) {
    const run = s.exp.run;
    const p = X.PLACE_BY_ID[run.place];
    const sec = Math.ceil(X.runLeft(run, now) / 1000);
    const encs = X.encsOf(p);
    const xp = E.xpText(run.xp);
    let h = '<div class="card run"><div class="head">' + ic('lair') + esc(p.name) + '<span class="r">' +
      (xp ? '<span title="Experience so far, per member">' + xp + '</span> · ' : '') + Math.floor(sec / 60) + ':' +
      String(sec % 60).padStart(2, '0') + ' left</span></div>';
    h += '<div class="pips">' + encs.map((t, i) => {
      const r = run.result[i];
      const cls = r === true ? 'won' : r === false ? 'lost' : i === run.step ? 'cur' : '';
      return '<span class="pip ' + t + ' ' + cls + '">' + ic(t === 'trash' ? 'enemy' : 'boss') + '</span>';
    }).join('') + '</div>';
    const seg = X.segDur(run);
    h += bar(Math.min(1, ((now - run.t0) % seg) / seg), 'thin');
    const focus = X.focusOf(run, run.step);
    const c = fightChance(s, run, p);
    h += '<div class="focus" title="Typing during this fight raises the odds (up to +' + CFG.focusLv + ' levels)">' + ic('key') +
      ' focus ' + bar(focus) + pct(focus) + ' · this fight <span class="' + good(c) + '">' + pct(c) + '</span></div>';
    h += '<div class="now">' + ic(encs[run.step] === 'trash' ? 'enemy' : 'boss') + esc(X.bossName(p, run.step)) + '</div>';
    const party = run.party.map((id) => X.member(s, id)).filter(Boolean);
    h += '<div class="party">' + (party.length > 5 ? ic('troops') + party.length
      : party.map((m) => ic(ROLE_IC[X.roleOf(m)]) + esc(m.name)).join(' ')) + '</div>';
    return h + '<button type="button" data-xabort>turn back</button></div>';
  }

  // Members who went up a level in a run, from its per-member experience.
  function levelUps(s, xp) {
    const out = [];
    for (const id of Object.keys(xp || {})) {
      const note = xp[id];
      const m = X.member(s, id);
      if (m && note && note.to > note.from) out.push(esc(m.name) + ' → ' + note.to);
    }
    return out;
  }

  function lossHTML(loss) {
    const parts = [];
    if (loss.fallen.length) parts.push('<span class="warn">✝ ' + loss.fallen.map((f) => esc(f)).join(', ') + '</span>');
    if (loss.wounded) parts.push('<span class="warn">' + ic('hero') + '✚ ' + CFG.woundH + ' h</span>');
    if (loss.broken.length) parts.push('<span title="' + esc(loss.broken.join(' · ')) + '">✗ ' + loss.broken.length + ' broken</span>');
    if (loss.worn.length) {
      parts.push('<span title="' + esc(loss.worn.join(' · ')) + ' · −' + CFG.wearIl + ' item level">▼ ' + loss.worn.length + ' damaged</span>');
    }
    return parts.length ? '<p class="loss">' + parts.join(' · ') + '</p>' : '';
  }

  function lastCard(s, x) {
    const last = s.exp.last;
    if (!last || x.seen === last.at) return '';
    const p = X.PLACE_BY_ID[last.place];
    let h = '<div class="card last"><div class="head">' + (last.won ? '✓ ' + esc(p.name) + ' cleared' : '✗ ' + esc(p.name) + ' · ' +
      last.cleared + '/' + last.n) + (last.gold ? ' ' + ic('gold') + '+' + fmt(last.gold) : '') +
      '<button type="button" class="x" data-xseen aria-label="Close">✕</button></div>';
    const loot = s.exp.bag.filter((it) => last.loot.includes(it.id));
    if (loot.length) {
      h += '<div class="loot">' + loot.map((it) => '<span class="' + E.rc(it) + '" data-tt="xi:' + esc(it.id) + '">' + ic(E.itemIcon(it)) +
        it.il + '</span>').join('') + '<button type="button" data-xview="company">gear up →</button></div>';
    }
    const ups = levelUps(s, last.xp);
    h += '<p title="Experience per member · only won fights give xp, less when far above the place\'s level">' + (E.xpText(last.xp) || '+0 xp') +
      (ups.length ? ' · ▲ ' + ups.join(' · ') : '') + '</p>';
    if (last.loss) h += lossHTML(last.loss);
    if (last.spells.length) h += '<p>' + last.spells.map((sp) => '✦ ' + esc(sp.who) + ': ' + esc(sp.spell)).join(' · ') + '</p>';
    return h + '</div>';
  }

  const mapView = (s, x, now) => (s.exp.run ? runCard(s, now) : placeCard(s, x, now)) + lastCard(s, x);

  Object.assign(E.views, { land: landHTML, map: mapView });
  return { landHTML, placeCard, runCard, lastCard, levelUps, waveOdds };
});

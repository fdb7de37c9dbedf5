// The Expedition tab: places of the land, the chosen party and its odds, the
// run under way, the last run's card, the barracks and the tavern, and the
// presentation of run events. Every rules call goes through FortressExp.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  const A = root.CMApp || need('./app.js');
  const X = root.FortressExp || need('./assets/js/expedition.js');
  const { F, esc, ic, fmt, pct, bar } = A;
  const CFG = X.CFG;

  const SEATS = (p) => (p.raid ? 20 : 5);
  const ROLE_IC = { tank: 'guard', heal: 'heal', dps: 'sword' };
  const NEED = (p) => (p.raid ? { tank: 2, heal: 4 } : { tank: 1, heal: 1 });
  const dis = (on) => (on ? '' : ' disabled');
  const good = (c) => (c > 0.5 ? 'good' : 'bad');

  // The tab's own record inside the page's UI state.
  function xui(ui) {
    if (!ui.x || typeof ui.x !== 'object') ui.x = {};
    const x = ui.x;
    if (!['map', 'company', 'tavern'].includes(x.view)) x.view = 'map';
    if (!X.PLACE_BY_ID[x.place]) x.place = 'barrow';
    if (!Array.isArray(x.party)) {
      x.party = [];
      x.fill = true;
    }
    if (typeof x.sel !== 'string') x.sel = 'hero';
    x.sell = !!x.sell;
    return x;
  }

  const woundedNow = (s, now) => !!s.exp.hero.wounded && now < s.exp.hero.wounded;

  function available(s, m, now) {
    if (X.inRun(s, m.id)) return false;
    return !(m.id === 'hero' && woundedNow(s, now));
  }

  // The best party for the seats: tanks and healers up to the need, then the
  // rest by effective level.
  function autoParty(s, p, now) {
    const pool = X.members(s).filter((m) => available(s, m, now)).sort((a, b) => X.effLv(b) - X.effLv(a));
    const need = NEED(p);
    const out = [];
    for (const role of ['tank', 'heal']) {
      for (const m of pool.filter((q) => X.roleOf(q) === role).slice(0, need[role])) out.push(m.id);
    }
    for (const m of pool) if (out.length < SEATS(p) && !out.includes(m.id)) out.push(m.id);
    return out.slice(0, SEATS(p));
  }

  // The chosen party made sound: no duplicates, no one gone or unavailable,
  // no more than the seats. An empty party is filled only right after the
  // place changed, so a player who empties it by hand keeps it empty.
  function cleanParty(s, x, now) {
    const p = X.PLACE_BY_ID[x.place];
    const seen = new Set();
    const ids = [];
    for (const id of x.party) {
      const m = typeof id === 'string' ? X.member(s, id) : null;
      if (!m || seen.has(id) || !available(s, m, now)) continue;
      seen.add(id);
      ids.push(id);
    }
    x.party = ids.slice(0, SEATS(p));
    if (!x.party.length && x.fill) x.party = autoParty(s, p, now);
    x.fill = false;
    return x.party;
  }

  const heroicOn = (s, x) => !!x.heroic && !!s.exp.free;

  function lvRange(p, heroic) {
    const L = p.L + (heroic ? CFG.heroicLv : 0);
    return 'Lv ' + L + (p.raid ? '+' : '–' + (L + 4));
  }

  function timeLeft(ms) {
    const min = Math.ceil(ms / 60000);
    return min >= 60 ? Math.ceil(ms / 3600000) + ' h' : min + ' min';
  }

  function xpText(xp) {
    const gains = Object.values(xp || {}).map((n) => n.xp || 0).filter((n) => n > 0);
    if (!gains.length) return '';
    const lo = Math.min(...gains);
    const hi = Math.max(...gains);
    return '+' + fmt(lo) + (hi !== lo ? '–' + fmt(hi) : '') + ' xp';
  }

  // ---------------------------------------------------------------------------
  // Map view
  // ---------------------------------------------------------------------------

  function segHTML(x) {
    const seg = [['map', 'map', 'Map'], ['company', 'barracks', 'Barracks'], ['tavern', 'tavern', 'Tavern']];
    return '<div class="seg">' + seg.map(([v, icon, label]) =>
      '<button type="button" data-xview="' + v + '"' + (x.view === v ? ' class="on"' : '') + '>' + ic(icon) + esc(label) + '</button>'
    ).join('') + '</div>';
  }

  function placesHTML(s, x) {
    const ex = s.exp;
    return '<div class="places" aria-label="Map of the land">' + X.PLACES.map((p) => {
      const cls = ['place'];
      if (p.raid) cls.push('raid');
      if (X.locked(s, p)) cls.push('locked');
      if (p.final) cls.push('final');
      if (p.id === x.place) cls.push('sel');
      if (ex.run && ex.run.place === p.id) cls.push('running');
      if (ex.cleared[p.id] > 0) cls.push('cleared');
      return '<button type="button" class="' + cls.join(' ') + '" data-xplace="' + esc(p.id) + '" data-tt="xp:' + esc(p.id) +
        '">' + ic(p.raid ? 'skull' : 'lair') + esc(p.name) + '<small>' + p.L + '</small></button>';
    }).join('') + '</div>';
  }

  function seatHTML(s, id, p) {
    if (!id) return '<span class="seat empty">+</span>';
    const m = X.member(s, id);
    return '<button type="button" class="seat" data-xout="' + esc(id) + '" title="' + esc(m.name) + '">' + ic(X.classIcon(m)) +
      (p.raid ? '' : ic(ROLE_IC[X.roleOf(m)])) + '<small>' + m.lv + '</small></button>';
  }

  function placeCard(s, x, now) {
    const ex = s.exp;
    const p = X.PLACE_BY_ID[x.place];
    const heroic = heroicOn(s, x);
    let h = '<div class="card place"><div class="head">' + ic(p.raid ? 'skull' : 'lair') + (heroic ? 'Heroic ' : '') + esc(p.name) +
      '<span class="r">' + lvRange(p, heroic) + ' · ' + SEATS(p) + ic('troops') + ' · ' + CFG.minutes(p.raid ? 'raid' : 'dungeon', p.L) +
      ' min</span></div>';
    if (X.locked(s, p)) return h + '<p class="lock">' + ic('lock') + 'clear ' + esc(X.PLACE_BY_ID[p.needs].name) + ' first</p></div>';
    if (ex.free) {
      h += '<div class="mode" title="' + CFG.heroicLv + ' levels harder · loot ' + CFG.heroicIl +
        ' item levels higher and one rarity better"><button type="button" data-xheroic="0"' + (heroic ? '' : ' class="on"') +
        '>Normal</button><button type="button" data-xheroic="1"' + (heroic ? ' class="on"' : '') + '>' + ic('skull') + 'Heroic</button></div>';
    }
    h += '<ul class="bosses">' + p.bosses.map((b, i) => '<li' + (i === p.bosses.length - 1 ? ' class="final"' : '') + '>' + ic('boss') +
      esc(b) + '</li>').join('') + '</ul>';
    if (p.lore) h += '<p class="lore"><i>“' + esc(p.lore) + '”</i></p>';
    const party = cleanParty(s, x, now);
    const seats = [];
    for (let i = 0; i < SEATS(p); i++) seats.push(seatHTML(s, party[i], p));
    h += '<div class="seats' + (p.raid ? ' compact' : '') + '">' + seats.join('') + '</div>';
    const need = NEED(p);
    const counts = { tank: 0, heal: 0, dps: 0 };
    for (const id of party) counts[X.roleOf(X.member(s, id))] += 1;
    h += '<div class="row"><button type="button" data-xauto title="Best party: ' + (p.raid ? '2 tanks, 4 healers' : 'tank, healer') +
      ', damage">auto</button>' + Object.keys(counts).map((r) => ic(ROLE_IC[r]) + counts[r]).join(' ') + '</div>';
    const bench = X.members(s).filter((m) => available(s, m, now) && !party.includes(m.id));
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
    if (woundedNow(s, now)) h += '<p class="warn">' + ic('hero') + ' ✚ ' + timeLeft(ex.hero.wounded - now) + '</p>';
    const can = X.canStart(s, p.id, party, heroic, now);
    void need;
    return h + '<button type="button" class="primary" data-xstart' + dis(can) + '>Start</button></div>';
  }

  function runCard(s, now) {
    const run = s.exp.run;
    const p = X.PLACE_BY_ID[run.place];
    const left = Math.max(0, run.t0 + run.dur - now);
    const sec = Math.ceil(left / 1000);
    const encs = X.encsOf(p);
    let h = '<div class="card run"><div class="head">' + ic('lair') + esc(p.name) + '<span class="r">' +
      (xpText(run.xp) ? '<span title="Experience so far, per member">' + xpText(run.xp) + '</span> · ' : '') + Math.floor(sec / 60) + ':' + String(sec % 60).padStart(2, '0') + ' left</span></div>';
    h += '<div class="pips">' + encs.map((t, i) => {
      const r = run.result[i];
      const cls = r === true ? 'won' : r === false ? 'lost' : i === run.step ? 'cur' : '';
      return '<span class="pip ' + t + ' ' + cls + '">' + ic(t === 'trash' ? 'enemy' : 'boss') + '</span>';
    }).join('') + '</div>';
    const seg = X.segDur(run);
    h += bar(Math.min(1, ((now - run.t0) % seg) / seg), 'thin');
    const focus = X.focusOf ? X.focusOf(run, run.step) : 0;
    h += '<div class="focus" title="Typing during this fight raises the odds (up to +' + CFG.focusLv + ' levels)">' + ic('key') +
      ' focus ' + bar(focus) + pct(focus) + '</div>';
    h += '<div class="now">' + ic(encs[run.step] === 'trash' ? 'enemy' : 'boss') + esc(X.bossName(p, run.step)) + '</div>';
    const party = run.party.map((id) => X.member(s, id)).filter(Boolean);
    h += '<div class="party">' + (party.length > 5 ? ic('troops') + party.length
      : party.map((m) => ic(ROLE_IC[X.roleOf(m)]) + esc(m.name)).join(' ')) + '</div>';
    return h + '<button type="button" data-xabort>turn back</button></div>';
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
      h += '<div class="loot">' + loot.map((it) => '<span class="r' + it.r + '" data-tt="xi:' + esc(it.id) + '">' + ic('g-' + it.slot) +
        it.il + '</span>').join('') + '<button type="button" data-xview="company">gear up →</button></div>';
    }
    h += '<p title="Experience per member · only won fights give xp, less when far above the place\'s level">' + (xpText(last.xp) || '+0 xp') + '</p>';
    const loss = last.loss;
    if (loss) {
      const parts = [];
      if (loss.fallen.length) parts.push('<span class="warn">✝ ' + loss.fallen.map((f) => esc(f.name || f)).join(', ') + '</span>');
      if (loss.wounded) parts.push('<span class="warn">' + ic('hero') + '✚ ' + CFG.woundH + ' h</span>');
      if (loss.broken.length) parts.push('✗ ' + loss.broken.length + ' broken');
      if (loss.worn.length) parts.push('▼ ' + loss.worn.length + ' damaged');
      if (parts.length) h += '<p>' + parts.join(' · ') + '</p>';
    }
    if (last.spells.length) h += '<p>' + last.spells.map((sp) => '✦ ' + esc(sp.who) + ': ' + esc(sp.spell)).join(' · ') + '</p>';
    return h + '</div>';
  }

  // ---------------------------------------------------------------------------
  // Barracks and tavern
  // ---------------------------------------------------------------------------

  function companyView(s, x, now) {
    const ex = s.exp;
    const all = X.members(s);
    if (!all.some((m) => m.id === x.sel)) x.sel = (ex.roster[0] && ex.roster[0].id) || 'hero';
    const sel = X.member(s, x.sel);
    let h = '<div class="roster">' + all.map((m) => '<button type="button" class="mrow' + (X.inRun(s, m.id) ? ' away' : '') +
      (m.id === x.sel ? ' on' : '') + '" data-xsel="' + esc(m.id) + '" data-tt="xm:' + esc(m.id) + '">' + ic(X.classIcon(m)) +
      esc(m.name) + ' <small>' + esc(m.id === 'hero' ? 'Champion' : X.className(m)) + '</small> ' + ic(ROLE_IC[X.roleOf(m)]) + m.lv +
      ' <span title="Effective level with gear">' + X.effLv(m).toFixed(1) + '</span></button>').join('') + '</div>';
    const busy = X.inRun(s, sel.id);
    h += '<div class="card member"><div class="head">' + ic(X.classIcon(sel)) + esc(sel.name) + ' <small>' + esc(X.className(sel)) +
      ' · Lv ' + sel.lv + (busy ? ' · on a run' : '') + '</small>' +
      (sel.id !== 'hero' && !busy ? '<button type="button" class="x" data-xdismiss="' + esc(sel.id) + '" title="Send away · gear goes to the bag">✕</button>' : '') +
      '</div>';
    if (sel.id !== 'hero') {
      h += '<div class="slots">' + X.SLOTS.map((slot) => {
        const it = sel.eq[slot];
        if (!it) return '<span class="slot empty" data-tt="xn:' + slot + '">' + ic('g-' + slot) + '</span>';
        return '<button type="button" class="slot r' + it.r + '" data-xoff="' + slot + '"' + dis(!busy) + ' data-tt="xe:' + esc(sel.id) + ':' +
          slot + '">' + ic('g-' + it.slot) + it.il + '</button>';
      }).join('') + '</div>';
    }
    const junk = ex.bag.filter((it) => !X.bestFor(s, it)).reduce((n, it) => n + X.sellGold(s, it), 0);
    h += '<div class="baghead">' + ic('bag') + ex.bag.length + '/' + CFG.bagMax +
      '<button type="button" data-xall title="Give every piece to whoever gains most">▲ all</button>' +
      '<button type="button" data-xjunk title="Sell what helps nobody"' + dis(junk > 0) + '>✕ ' + ic('gold') + fmt(junk) + '</button>' +
      '<button type="button" data-xsellmode' + (x.sell ? ' class="on"' : '') + ' title="Sell mode: click a piece to sell it">✕…</button></div>';
    const bag = ex.bag.slice().sort((a, b) => b.r - a.r || b.il - a.il);
    h += bag.length ? '<div class="bag' + (x.sell ? ' selling' : '') + '">' + bag.map((it) => {
      const up = !busy && sel.id !== 'hero' && X.upFor(sel, it) > 0.01;
      return '<button type="button" class="item r' + it.r + (X.bestFor(s, it) ? '' : ' dim') + '" data-xitem="' + esc(it.id) +
        '" data-tt="xi:' + esc(it.id) + '" title="' + esc(it.name) + '">' + ic('g-' + it.slot) + (up ? '▲' : '') + it.il + '</button>';
    }).join('') + '</div>' : '<p class="empty">empty · bosses drop loot</p>';
    void now;
    return h;
  }

  function tavernView(s, now) {
    const ex = s.exp;
    const tav = X.tavern(s, now);
    const room = ex.roster.length < X.rosterMax(s);
    let h = '<p title="More room with Barracks levels · raids need 2 tanks and 4 healers">' + ic('barracks') + ex.roster.length + '/' +
      X.rosterMax(s) + ' · raid: 2' + ic('guard') + ' 4' + ic('heal') + '</p>';
    const offers = tav ? tav.offers : [];
    h += offers.length ? offers.map((m) => {
      const cost = X.hireCost(s, m);
      return '<div class="offer' + (m.vet ? ' vet' : '') + '" data-tt="xm:' + esc(m.id) + '">' + ic(X.classIcon(m)) + esc(m.name) +
        ' <small>' + (m.vet ? '★ Veteran ' : '') + esc(X.className(m)) + '</small> ' + ic(ROLE_IC[X.roleOf(m)]) + m.lv +
        '<button type="button" data-xhire="' + esc(m.id) + '"' + dis(room && s.gold >= cost) + '>' + ic('gold') + fmt(cost) + '</button></div>';
    }).join('') : '<p class="empty">No one left today</p>';
    const rc = X.rerollCost(s);
    return h + '<p class="foot">new faces tomorrow <button type="button" data-xreroll title="Call new faces now"' + dis(s.gold >= rc) +
      '>↻ ' + ic('gold') + fmt(rc) + '</button></p>';
  }

  function bodyHTML(s, x, now) {
    if (x.view === 'company') return companyView(s, x, now);
    if (x.view === 'tavern') return tavernView(s, now);
    return (s.exp.run ? runCard(s, now) : placeCard(s, x, now)) + lastCard(s, x);
  }

  // The whole tab as one record of parts, so the page can set each alone.
  function tabParts(s, ui, now) {
    const x = xui(ui);
    if (!X.ensure(s)) return { seg: '', map: '', body: '<p class="coming">This save holds expeditions of a newer version.</p>' };
    return { seg: segHTML(x), map: x.view === 'map' ? placesHTML(s, x) : '', body: bodyHTML(s, x, now) };
  }

  // ---------------------------------------------------------------------------
  // Clicks: each returns false when nothing changed
  // ---------------------------------------------------------------------------

  const CLICKS = {
    xview: (s, x, v) => {
      x.view = v;
    },
    xplace: (s, x, id) => {
      if (!X.PLACE_BY_ID[id] || id === x.place) return false;
      x.place = id;
      x.party = [];
      x.fill = true;
    },
    xheroic: (s, x, v) => {
      x.heroic = v === '1';
    },
    xauto: (s, x, v, now) => {
      x.party = autoParty(s, X.PLACE_BY_ID[x.place], now);
    },
    xin: (s, x, id) => {
      if (x.party.includes(id) || x.party.length >= SEATS(X.PLACE_BY_ID[x.place])) return false;
      x.party.push(id);
    },
    xout: (s, x, id) => {
      x.party = x.party.filter((q) => q !== id);
    },
    xstart: (s, x, v, now, out) => {
      const p = X.PLACE_BY_ID[x.place];
      const heroic = heroicOn(s, x);
      const ids = cleanParty(s, x, now).slice();
      if (!X.start(s, p.id, ids, now, heroic)) return false;
      out.log.push(['lair', 'Party sets out for ' + (heroic ? 'Heroic ' : '') + p.name]);
    },
    xabort: (s, x, v, now, out) => {
      if (!out.ask('Turn back? Experience and loot so far stay.')) return false;
      const done = X.abort(s, now);
      if (!done) return false;
      out.events.push(...(done.encs || []), done);
    },
    xseen: (s, x) => {
      x.seen = s.exp.last && s.exp.last.at;
    },
    xsel: (s, x, id) => {
      x.sel = id;
    },
    xdismiss: (s, x, id, now, out) => {
      const m = X.member(s, id);
      if (!m || !out.ask('Send ' + m.name + ' away? Their gear goes to the bag.')) return false;
      return X.dismiss(s, id);
    },
    xoff: (s, x, slot) => X.unequip(s, x.sel, slot),
    xall: (s) => {
      X.equipBestAll(s);
    },
    xjunk: (s, x, v, now, out) => {
      const gold = X.sellJunk(s);
      if (gold > 0) out.log.push(['bag', 'Sold loot → +' + fmt(gold) + '{gold}']);
      return gold > 0;
    },
    xsellmode: (s, x) => {
      x.sell = !x.sell;
    },
    xitem: (s, x, id, now, out) => {
      const it = s.exp.bag.find((q) => q.id === id);
      if (!it) return false;
      if (!x.sell) return X.equip(s, x.sel, id);
      if (it.r >= 3 && !out.ask('Sell ' + it.name + '?')) return false;
      return X.sell(s, id) > 0;
    },
    xhire: (s, x, id, now, out) => {
      const m = s.exp.tavern && s.exp.tavern.offers.find((q) => q.id === id);
      if (!m || !X.hire(s, id, now)) return false;
      out.log.push(['tavern', m.name + ' joins the company']);
    },
    xreroll: (s, x, v, now) => X.rerollTavern(s, now),
  };

  function actOf(btn) {
    for (const key of Object.keys(btn.dataset)) if (Object.prototype.hasOwnProperty.call(CLICKS, key)) return key;
    return null;
  }

  // One click on the tab, as a plain call: (state, ui, act, value, now, ask)
  // → { changed, log, events }.
  function click(s, ui, act, value, now, ask = () => true) {
    const out = { log: [], events: [], ask };
    if (!X.ensure(s) || !Object.prototype.hasOwnProperty.call(CLICKS, act)) return { changed: false, log: [], events: [] };
    const r = CLICKS[act](s, xui(ui), value, now, out);
    return { changed: r !== false, log: out.log, events: out.events };
  }

  // ---------------------------------------------------------------------------
  // Run events as log lines and toasts
  // ---------------------------------------------------------------------------

  function eventLines(ev) {
    const lines = [];
    const toasts = [];
    if (ev.k === 'enc' && ev.type !== 'trash') {
      const loot = (ev.loot || []).map((it) => '{g-' + it.slot + '}').join('');
      lines.push([ev.won ? 'boss' : 'skull', (ev.won ? '✓ ' : '✗ ') + ev.what + (loot ? ' ' + loot : ''), ev.won ? 'find' : '']);
      for (const it of ev.loot || []) if (it.r >= 2) toasts.push(['g-' + it.slot, it.name, 'find gear r' + it.r, it.r >= 3]);
    }
    if (ev.k === 'done') {
      const name = (ev.heroic ? 'Heroic ' : '') + ev.place.name;
      lines.push(['lair', name + (ev.won ? ' cleared' : ' failed') + (ev.gold ? ' +' + fmt(ev.gold) + '{gold}' : '') +
        (ev.week ? ' ★ weekly' : ''), ev.won ? 'find' : '']);
      if (ev.bench) lines.push(['barracks', 'Barracks training: ' + ev.bench + ' level up' + (ev.bench > 1 ? 's' : ''), '']);
      toasts.push([ev.won ? 'lair' : 'skull', ev.place.name + (ev.won ? ' ✓' : ' ✗'), '', true]);
      const loss = ev.loss;
      if (loss) {
        for (const f of loss.fallen) lines.push(['skull', '✝ ' + (f.name || f) + (f.lv ? ' ' + f.lv : '') + ' fell', 'lost']);
        if (loss.wounded) lines.push(['hero', 'Champion wounded · ' + CFG.woundH + ' h', '']);
        if (loss.broken.length || loss.worn.length) lines.push(['repair', loss.broken.length + ' broken · ' + loss.worn.length + ' damaged', '']);
      }
      for (const u of ev.ups || []) lines.push(['star', u.name + ' → Lv ' + u.to, '']);
      for (const sp of ev.spells || []) lines.push(['scroll', sp.who + ' learnt ' + sp.spell, 'find']);
      if (ev.freed) {
        lines.push(['crown', 'Sauros has fallen · the land is free · +10% power', 'find']);
        toasts.push(['crown', 'Sauros has fallen!', 'find', true]);
      }
    }
    return { lines, toasts };
  }

  function combatHTML(s) {
    const ex = s.exp && Array.isArray(s.exp.clog) ? s.exp.clog : [];
    if (!ex.length) return '<li>' + ic('lair') + 'No fights yet.</li>';
    return ex.slice(0, 60).map((e) => {
      const d = new Date(e.t);
      const hm = String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');
      return '<li class="' + esc(e.cls || '') + '"><time>' + hm + '</time> ' + esc(e.text) + '</li>';
    }).join('');
  }

  // ---------------------------------------------------------------------------
  // In the page
  // ---------------------------------------------------------------------------

  function present(events) {
    for (const ev of events) {
      const { lines, toasts } = eventLines(ev);
      for (const [icon, text, cls] of lines) A.addLog(icon, esc(text), cls);
      for (const [icon, text, cls, long] of toasts) A.toasts.push({ icon, text: esc(text), cls, long });
    }
  }

  // Every change from the tab counts like a castle action: tasks and
  // achievements are checked at once, then one save and one redraw.
  function settle() {
    const s = A.s;
    const before = A.snapshot();
    const ev = F.checkTask(s, []);
    F.checkAch(s, A.now(), ev);
    A.handle(ev, before);
    A.save();
    A.hud();
    A.panels();
  }

  function render() {
    const root = A.$('exp');
    if (!root) return;
    if (!root.querySelector('#xseg')) {
      A.setHTML(root, '<div id="xseg"></div><canvas id="xland" width="160" height="96" aria-label="Map of the land"></canvas>' +
        '<div id="xmap"></div><div id="xbody"></div>');
    }
    const parts = tabParts(A.s, A.ui, A.now());
    pictures(A.s, xui(A.ui), A.now());
    A.setHTML(A.$('xseg'), parts.seg);
    A.setHTML(A.$('xmap'), parts.map);
    A.setHTML(A.$('xbody'), parts.body);
    const logTab = A.ui.logTab === 'combat' ? 'combat' : 'log';
    const list = A.$('clog');
    if (list && logTab === 'combat') A.setHTML(list, combatHTML(A.s));
  }

  let landKey = '';

  function blit(canvas, pic) {
    const ctx = canvas.getContext('2d');
    ctx.putImageData(new ImageData(pic.data, pic.width, pic.height), 0, 0);
  }

  function pictures(s, x, now) {
    const land = A.$('xland');
    if (!land || !root.FortressArt.landMap || !s.exp) return;
    land.hidden = x.view !== 'map';
    const places = X.PLACES.map((p) => ({ x: p.x, y: p.y, cleared: s.exp.cleared[p.id] > 0 }));
    const key = JSON.stringify(places);
    if (key !== landKey) {
      landKey = key;
      blit(land, root.FortressArt.landMap(places, X.FORTRESS_AT));
    }
  }

  function typed(eff) {
    const s = A.s;
    if (!s.exp || !s.exp.run) return;
    const events = X.tick(s, A.now(), eff);
    if (!events.length) return;
    present(events);
    settle();
  }

  function onClick(btn) {
    if (!btn.closest('#exp')) return false;
    const act = actOf(btn);
    if (!act) return false;
    const r = click(A.s, A.ui, act, btn.dataset[act], A.now(), (q) => root.confirm(q));
    for (const [icon, text] of r.log) A.addLog(icon, esc(text), '');
    present(r.events);
    if (r.changed) settle();
    return true;
  }

  function logTabs(btn) {
    const tab = btn.dataset.logtab;
    if (tab === undefined || !btn.closest('#logTabs')) return false;
    A.ui.logTab = tab === 'combat' ? 'combat' : 'log';
    for (const b of document.querySelectorAll('#logTabs [data-logtab]')) b.classList.toggle('on', b.dataset.logtab === A.ui.logTab);
    A.$('log').hidden = A.ui.logTab !== 'log';
    A.$('clog').hidden = A.ui.logTab !== 'combat';
    render();
    A.save();
    return true;
  }

  if (!need) {
    A.views.panels.exp = render;
    A.views.typed = typed;
    A.views.clicks.push(onClick, logTabs);
    const cb = document.querySelector('#logTabs [data-logtab="combat"]');
    if (cb) {
      cb.disabled = false;
      cb.removeAttribute('title');
    }
    const log = A.$('log');
    if (log && !A.$('clog')) log.insertAdjacentHTML('afterend', '<ul id="clog" hidden></ul>');
    setInterval(() => typed(0), 1000);
  }
  return { xui, autoParty, cleanParty, heroicOn, lvRange, xpText, tabParts, click, eventLines, combatHTML, CLICKS };
});

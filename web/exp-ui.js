// The Expedition tab: places of the land, the chosen party and its odds, the
// run under way, the last run's card, the barracks and the tavern, and the
// presentation of run events. Every rules call goes through FortressExp.
// The views, cards and event texts are parts in exp/, each adding to the
// tables of this owner.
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
  const { F, esc, fmt } = A;
  const CFG = X.CFG;

  const own = (obj, key) => obj != null && Object.prototype.hasOwnProperty.call(obj, key);
  const SEATS = (p) => (p.raid ? 20 : 5);
  const ROLE_IC = { tank: 'guard', heal: 'heal', dps: 'sword' };
  const NEED = (p) => (p.raid ? { tank: 2, heal: 4 } : { tank: 1, heal: 1 });
  const dis = (on) => (on ? '' : ' disabled');
  const good = (c) => (c > 0.5 ? 'good' : 'bad');

  // Icons of weapons and off-hands by kind; every other item shows its slot.
  const WT_IC = {
    weapon: { sword: 'g-weapon', bow: 'w-bow', staff: 'w-staff', dagger: 'w-dagger', hammer: 'w-hammer' },
    shield: { shield: 'g-shield', quiver: 'o-quiver', tome: 'o-tome', orb: 'o-orb', dagger: 'w-dagger' },
  };
  const itemIcon = (it) => (own(WT_IC[it.slot], it.wt) ? WT_IC[it.slot][it.wt] : 'g-' + it.slot);
  // Items come from the save: a rarity is only ever a class name r0–r4.
  const rc = (it) => 'r' + Math.max(0, Math.min(4, Number(it.r) | 0));

  function kindName(it) {
    if (it.slot === 'weapon' && own(X.WEAPON, it.wt)) return X.WEAPON[it.wt] + (X.TWO_HAND[it.wt] ? ' · two-handed' : '');
    if (it.slot === 'shield' && own(X.OFFHAND, it.wt)) return 'Off-hand · ' + X.OFFHAND[it.wt];
    return own(X.SLOT_NAME, it.slot) ? X.SLOT_NAME[it.slot] : '';
  }

  // The tab's own record inside the page's UI state.
  function xui(ui) {
    if (!ui.x || typeof ui.x !== 'object') ui.x = {};
    const x = ui.x;
    if (!['map', 'company', 'tavern'].includes(x.view)) x.view = 'map';
    if (!own(X.PLACE_BY_ID, x.place)) x.place = 'barrow';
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

  // The views of the tab, filled by the parts in exp/: `land` (the markers
  // over the land map) and one body per view: (state, ui record, now) → HTML.
  const views = { land: null, map: null, company: null, tavern: null };

  function segHTML(x) {
    const seg = [['map', 'map', 'Map'], ['company', 'barracks', 'Barracks'], ['tavern', 'tavern', 'Tavern']];
    return '<div class="seg">' + seg.map(([v, icon, label]) =>
      '<button type="button" data-xview="' + v + '"' + (x.view === v ? ' class="on"' : '') + '>' + A.ic(icon) + esc(label) + '</button>'
    ).join('') + '</div>';
  }

  // The whole tab as one record of parts, so the page can set each alone.
  function tabParts(s, ui, now) {
    const x = xui(ui);
    if (!X.ensure(s)) return { seg: '', map: '', body: '<p class="coming">This save holds expeditions of a newer version.</p>' };
    return { seg: segHTML(x), map: x.view === 'map' ? views.land(s, x, now) : '', body: views[x.view](s, x, now) };
  }

  // ---------------------------------------------------------------------------
  // Clicks: each returns false when nothing changed
  // ---------------------------------------------------------------------------

  const CLICKS = {
    xview: (s, x, v) => {
      x.view = v;
    },
    xplace: (s, x, id) => {
      if (!own(X.PLACE_BY_ID, id) || id === x.place) return false;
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
    xrole: (s, x, role) => {
      if (!X.setHeroRole(s, role)) return false;
      x.sel = 'hero';
    },
    // The Champion's castle pieces live in the Hero tab; the page opens it.
    xhero: (s, x, v, now, out) => {
      out.tab = 'hero';
      return false;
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
    for (const key of Object.keys(btn.dataset)) if (own(CLICKS, key)) return key;
    return null;
  }

  // One click on the tab, as a plain call: (state, ui, act, value, now, ask)
  // → { changed, log, events, tab }; `tab` names a tab the page should open.
  function click(s, ui, act, value, now, ask = () => true) {
    const out = { log: [], events: [], ask, tab: null };
    if (!X.ensure(s) || !own(CLICKS, act)) return { changed: false, log: [], events: [], tab: null };
    const r = CLICKS[act](s, xui(ui), value, now, out);
    return { changed: r !== false, log: out.log, events: out.events, tab: out.tab };
  }

  // ---------------------------------------------------------------------------
  // In the page
  // ---------------------------------------------------------------------------

  // Log and toast texts are plain: both escape what they show.
  function present(events) {
    for (const ev of events) {
      const { lines, toasts } = E.eventLines(ev);
      for (const [icon, text, cls] of lines) A.addLog(icon, text, cls);
      for (const [icon, text, cls, long] of toasts) A.toasts.push({ icon, text, cls, long });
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

  // The combat log beside the tabs is kept current; the tab itself only
  // while it is open (opening it renders it at once).
  function render() {
    const root = A.$('exp');
    if (!root) return;
    showLogTab();
    const list = A.$('clog');
    if (list && A.ui.logTab === 'combat' && !A.small()) A.setHTML(list, E.combatHTML(A.s));
    if (root.hidden || A.small()) return;
    if (!root.querySelector('#xseg')) {
      A.setHTML(root, '<div id="xseg"></div><div id="xlandBox" class="land"><canvas id="xland" width="160" height="96" aria-label="Map of the land"></canvas>' +
        '<div id="xmap"></div></div><div id="xbody"></div>');
    }
    const parts = tabParts(A.s, A.ui, A.now());
    A.$('xlandBox').hidden = !parts.map;
    pictures(A.s, xui(A.ui));
    A.setHTML(A.$('xseg'), parts.seg);
    A.setHTML(A.$('xmap'), parts.map);
    A.setHTML(A.$('xbody'), parts.body);
  }

  let landKey = '';

  function blit(canvas, pic) {
    const ctx = canvas.getContext('2d');
    ctx.putImageData(new ImageData(pic.data, pic.width, pic.height), 0, 0);
  }

  function pictures(s, x) {
    const land = A.$('xland');
    if (!land || !root.FortressArt.landMap || !s.exp) return;
    land.hidden = x.view !== 'map';
    const places = X.PLACES.filter((p) => !X.locked(s, p)).map((p) => ({ x: p.x, y: p.y }));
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
    for (const [icon, text] of r.log) A.addLog(icon, text, '');
    present(r.events);
    if (r.changed) settle();
    if (r.tab) {
      A.showTab(r.tab);
      A.save();
    }
    return true;
  }

  // The log tab of the save: the stored choice shows from the first refresh.
  function showLogTab() {
    const tab = A.ui.logTab === 'combat' ? 'combat' : 'log';
    for (const b of document.querySelectorAll('#logTabs [data-logtab]')) {
      b.classList.toggle('on', b.dataset.logtab === tab);
    }
    A.setHidden(A.$('log'), tab !== 'log');
    A.setHidden(A.$('clog'), tab !== 'combat');
  }

  function logTabs(btn) {
    const tab = btn.dataset.logtab;
    if (tab === undefined || !btn.closest('#logTabs')) return false;
    A.ui.logTab = tab === 'combat' ? 'combat' : 'log';
    render();
    A.save();
    return true;
  }

  // The owner's helpers and tables; the parts add their views, cards and
  // event texts (eventLines, combatHTML, xItemCard, ttExtra) to it.
  const E = {
    X, CFG, own, SEATS, ROLE_IC, dis, good, WT_IC, itemIcon, rc, kindName, woundedNow, available,
    xui, autoParty, cleanParty, heroicOn, lvRange, timeLeft, xpText, views, tabParts, click, CLICKS,
  };

  // Parts in exp/, loaded in this order; the page lists the same files in app.html.
  const PARTS = ['map', 'company', 'cards', 'events'];
  E.PARTS = PARTS;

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
    A.views.second.push(() => typed(0));
    // A run's clocks and the open tab's timers move every second.
    A.views.stale.push(() => !!(A.s.exp && A.s.exp.run) || (A.ui.tab === 'exp' && !A.small()));
  }
  // In node the parts load here, in the page's order; they find the owner
  // through the module being loaded.
  if (need) {
    module.exports = E;
    for (const p of PARTS) need('./exp/' + p + '.js');
  } else {
    A.exp = E;
  }
  return E;
});

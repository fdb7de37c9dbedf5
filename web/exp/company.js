// The Expedition tab's barracks (the company, the selected member's card,
// its gear and spells, the bag) and tavern (offers to hire).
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
  const { F, esc, ic, fmt, bar } = A;
  const { X, CFG, ROLE_IC, dis, rc, itemIcon } = E;

  // Every member, the Champion first; members on a run too.
  const company = (s) => [X.heroMember(s)].concat(s.exp.roster);

  // Progress towards the next level; full at the highest level.
  const xpShare = (m) => (m.lv >= CFG.maxLv ? 1 : m.xp / CFG.xpNeed(m.lv));

  function roleButtons(s, busy) {
    const hero = s.exp.hero;
    return '<span class="roles">' + Object.keys(X.ROLES).map((r) => '<button type="button" class="role' + (hero.role === r ? ' on' : '') +
      '" data-xrole="' + r + '" title="' + X.ROLES[r].name + ' · Lv ' + hero.lv[r] + '"' + dis(!busy) + '>' + ic(ROLE_IC[r]) + '</button>').join('') +
      '</span>';
  }

  function rowHTML(s, m, x, now) {
    const busy = X.inRun(s, m.id);
    const hero = m.id === 'hero';
    const wounded = hero && E.woundedNow(s, now);
    const sub = hero ? 'Champion' : esc(X.className(m));
    const wound = wounded ? ' <span class="warn" title="Wounded: no expeditions for now">✚ ' + E.timeLeft(s.exp.hero.wounded - now) + '</span>' : '';
    return '<div class="mrow' + (busy ? ' away' : '') + (m.id === x.sel ? ' on' : '') + '"><button type="button" class="who" data-xsel="' +
      esc(m.id) + '" data-tt="xm:' + esc(m.id) + '">' + ic(X.classIcon(m)) + '<span class="nm">' + esc(m.name) + '<small>' + sub + wound +
      '</small></span></button>' + (hero ? roleButtons(s, busy) : ic(ROLE_IC[X.roleOf(m)])) +
      '<span class="lv">' + m.lv + bar(xpShare(m), 'thin') + '</span><span class="eff" title="Effective level with gear">' +
      X.effLv(m).toFixed(1) + '</span></div>';
  }

  function slotsHTML(s, m, busy) {
    if (m.id === 'hero') {
      return '<div class="slots">' + X.SLOTS.map((slot) => {
        const it = s.hero && s.hero.eq[slot];
        if (!it) return '<button type="button" class="slot empty" data-xhero data-tt="empty:' + slot + '">' + ic('g-' + slot) + '</button>';
        return '<button type="button" class="slot ' + rc(it) + '" data-xhero data-tt="eq:' + slot + '">' + ic(F.gearIcon(it)) + '</button>';
      }).join('') + '<button type="button" class="gearto" data-xhero>' + ic('hero') + 'gear →</button></div>';
    }
    return '<div class="slots">' + X.SLOTS.map((slot) => {
      const it = m.eq[slot];
      if (!it) return '<span class="slot empty" data-tt="xn:' + slot + '">' + ic('g-' + slot) + '</span>';
      return '<button type="button" class="slot ' + rc(it) + '" data-xoff="' + slot + '"' + dis(!busy) + ' data-tt="xe:' + esc(m.id) + ':' +
        slot + '">' + ic(itemIcon(it)) + '<small>' + it.il + '</small></button>';
    }).join('') + '</div>';
  }

  function spellsHTML(m) {
    return '<ul class="spells">' + X.spellsOf(m).map((sp, i) => {
      const on = m.lv >= sp.lv;
      return '<li class="' + (on ? 'on' : 'off') + '" data-tt="xs:' + esc(m.id) + ':' + i + '">' + (on ? '✦ ' : ic('lock')) + esc(sp.name) + '</li>';
    }).join('') + '</ul>';
  }

  function memberCard(s, m) {
    const busy = X.inRun(s, m.id);
    return '<div class="card member"><div class="head">' + ic(X.classIcon(m)) + esc(m.name) + ' <small>' + esc(X.className(m)) +
      ' · Lv ' + m.lv + (busy ? ' · on a run' : '') + '</small>' +
      (m.id !== 'hero' && !busy ? '<button type="button" class="x" data-xdismiss="' + esc(m.id) + '" title="Send away · gear goes to the bag">✕</button>' : '') +
      '</div>' + slotsHTML(s, m, busy) + spellsHTML(m) + '</div>';
  }

  // What selling the junk would bring: the dimmed pieces, those no member at
  // home could use, as the rules count them.
  const junkGold = (s) => s.exp.bag.filter((it) => !X.bestFor(s, it)).reduce((n, it) => n + X.sellGold(s, it), 0);

  function bagHTML(s, x, sel) {
    const ex = s.exp;
    const junk = junkGold(s);
    let h = '<div class="baghead">' + ic('bag') + ex.bag.length + '/' + CFG.bagMax +
      '<button type="button" data-xall title="Give every piece to whoever gains most">▲ all</button>' +
      '<button type="button" data-xjunk title="Sell what helps nobody at home"' + dis(junk > 0) + '>✕ ' + ic('gold') + fmt(junk) + '</button>' +
      '<button type="button" data-xsellmode' + (x.sell ? ' class="on"' : '') + ' title="Sell mode: click a piece to sell it">✕…</button></div>';
    if (!ex.bag.length) return h + '<p class="empty">empty · bosses drop loot</p>';
    const busy = X.inRun(s, sel.id);
    const bag = ex.bag.slice().sort((a, b) => b.r - a.r || b.il - a.il);
    return h + '<div class="bag' + (x.sell ? ' selling' : '') + '">' + bag.map((it) => {
      const up = !busy && sel.id !== 'hero' && X.upFor(sel, it) > 0.01;
      return '<button type="button" class="item ' + rc(it) + (X.bestFor(s, it) ? '' : ' dim') + (x.sell ? ' scrap' : '') + '" data-xitem="' +
        esc(it.id) + '" data-tt="xi:' + esc(it.id) + '" aria-label="' + esc(it.name) + '">' + ic(itemIcon(it)) + '<small>' + (up ? '▲' : '') +
        it.il + '</small></button>';
    }).join('') + '</div>';
  }

  function companyView(s, x, now) {
    const all = company(s);
    if (!all.some((m) => m.id === x.sel)) x.sel = (s.exp.roster[0] && s.exp.roster[0].id) || 'hero';
    const sel = all.find((m) => m.id === x.sel);
    return '<div class="roster">' + all.map((m) => rowHTML(s, m, x, now)).join('') + '</div>' + memberCard(s, sel) + bagHTML(s, x, sel);
  }

  function tavernView(s, x, now) {
    const ex = s.exp;
    const tav = X.tavern(s, now);
    const room = ex.roster.length < X.rosterMax(s);
    let h = '<p title="More room with Barracks levels · raids need 2 tanks and 4 healers">' + ic('barracks') + ex.roster.length + '/' +
      X.rosterMax(s) + ' · raid: 2' + ic('guard') + ' 4' + ic('heal') + '</p>';
    const offers = tav ? tav.offers : [];
    h += offers.length ? offers.map((m) => {
      const cost = X.hireCost(s, m);
      return '<div class="offer' + (m.vet ? ' vet' : '') + '" data-tt="xm:' + esc(m.id) + '">' + ic(X.classIcon(m)) + '<span class="nm">' +
        esc(m.name) + '<small>' + (m.vet ? '★ Veteran ' : '') + esc(X.className(m)) + '</small></span> ' + ic(ROLE_IC[X.roleOf(m)]) + m.lv +
        '<button type="button" data-xhire="' + esc(m.id) + '"' + dis(room && s.gold >= cost) + '>' + ic('gold') + fmt(cost) + '</button></div>';
    }).join('') : '<p class="empty">No one left today</p>';
    const price = X.rerollCost(s);
    return h + '<p class="foot">new faces tomorrow <button type="button" data-xreroll title="Call new faces now"' + dis(s.gold >= price) +
      '>↻ ' + ic('gold') + fmt(price) + '</button></p>';
  }

  Object.assign(E.views, { company: companyView, tavern: tavernView });
  return { companyView, tavernView, junkGold, xpShare };
});

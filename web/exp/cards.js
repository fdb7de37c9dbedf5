// Tooltip cards of the Expedition tab: items in the bag and worn by members,
// empty slots, spells, members and tavern offers, and the places on the map.
// Cards are built from the state each time they show, so they are never stale.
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
  const T = root.CMApp ? A : need('../views/tooltip.js');
  const E = root.CMApp ? A.exp : need('../exp-ui.js');
  const { esc, ic, fmt } = A;
  const { X, CFG, own, ROLE_IC, rc, kindName } = E;

  // The effective level is half the level plus half the mean of the six slot
  // levels, so a change of the slot sum moves it by a twelfth.
  const PER_LV = 2 * X.SLOTS.length;
  const lvDelta = (d) => (Math.abs(d) / PER_LV).toFixed(2);

  const SCOPE = { all: 'in every fight', trash: 'vs. packs', boss: 'vs. bosses' };
  const REROLL = { boss: 'once per run: refight a lost boss', any: 'once per run: refight a lost fight' };

  const line = (cls, html) => T.ttLine(cls, html);
  const row = (l, r) => T.ttRow(l, r);
  const card = (cls, body) => '<div class="ttc ' + cls + '">' + body + '</div>';

  // The classes that can hold a weapon or an off-hand of this kind.
  const users = (it) =>
    Object.values(X.CLASSES).filter((c) => X.KINDS[c.id][it.slot].includes(it.wt)).map((c) => c.name).join(', ');

  // What the item would do for one member.
  function forMember(m, it) {
    if (m.id === 'hero') return line('note', "the Champion's gear comes from the Hero tab");
    let h = '';
    if (!X.fits(m, it)) h += line('no', 'a ' + esc(X.className(m)) + " can't use this");
    else if (X.blocked(m, it)) h += line('no', esc(m.name) + ' holds a two-handed staff');
    if (X.fits(m, it) && it.role !== X.roleOf(m)) {
      h += line('off', 'not made for a ' + X.ROLES[X.roleOf(m)].name.toLowerCase() + ' (−' + CFG.offRole + ')');
    }
    const d = X.deltaFor(m, it);
    if (d !== null && Math.abs(d) > 0.01) {
      h += line(d > 0 ? 'delta up' : 'delta down', (d > 0 ? '▲ +' : '▼ −') + lvDelta(d) + ' Lv for ' + esc(m.name));
    }
    return h;
  }

  function bestLine(s, it) {
    const b = X.bestFor(s, it);
    if (!b) return line('best none', 'helps nobody right now');
    return line('best', 'best for ' + esc(b.name) + ' (+' + lvDelta(X.upFor(b, it)) + ' Lv)');
  }

  // An item's card. `o.member`: compare for this member; `o.best`: name who
  // gains most; `o.head` a line above, `o.feet` lines below.
  function xItemCard(s, it, o = {}) {
    let h = o.head ? line('head', esc(o.head)) : '';
    h += line('name', esc(it.name));
    h += row(esc(kindName(it)), esc(X.RARITY[it.r] || ''));
    const bonus = CFG.rarBonus[it.r] || 0;
    h += line('il', 'Item Level ' + it.il + (bonus > 0 ? ' (+' + bonus + ')' : ''));
    if (it.worn > 0) h += line('worn', 'damaged ×' + it.worn + ' (−' + it.worn * CFG.wearIl + ')');
    if (own(X.ROLES, it.role)) h += line('role', ic(X.ROLES[it.role].icon) + X.ROLES[it.role].name);
    if (it.slot === 'weapon' || it.slot === 'shield') h += line('users', users(it));
    if (o.member) h += forMember(o.member, it);
    if (o.best) h += bestLine(s, it);
    if (own(X.PLACE_BY_ID, it.from)) h += line('from', esc(X.PLACE_BY_ID[it.from].name));
    for (const f of o.feet || []) h += line('foot', f);
    return card(rc(it), h);
  }

  // A bag item: in the barracks compared for the selected member, with what a
  // click does and the piece that member wears in that slot.
  function bagCard(s, x, id) {
    const it = s.exp.bag.find((q) => q.id === id);
    if (!it) return '';
    const price = ic('gold') + fmt(X.sellGold(s, it));
    const m = x.view === 'company' ? X.member(s, x.sel) : null;
    if (!m) return xItemCard(s, it, { best: true, feet: ['sell ' + price] });
    const gives = m.id !== 'hero' && !X.inRun(s, m.id);
    let foot = 'sell ' + price;
    if (x.sell) foot = 'click to sell · ' + price;
    else if (gives) foot = 'click: give to ' + esc(m.name) + ' · sell ' + price;
    const worn = m.id !== 'hero' && m.eq[it.slot];
    return xItemCard(s, it, { member: m, best: true, feet: [foot] }) + (worn ? xItemCard(s, worn, { head: 'Worn by ' + m.name }) : '');
  }

  function wornCard(s, id) {
    const at = id.lastIndexOf(':');
    const m = X.member(s, id.slice(0, at));
    const slot = id.slice(at + 1);
    const it = m && m.id !== 'hero' && X.SLOTS.includes(slot) ? m.eq[slot] : null;
    if (!it) return '';
    return xItemCard(s, it, { feet: X.inRun(s, m.id) ? [] : ['click to take off'] });
  }

  function emptyCard(slot) {
    if (!own(X.SLOT_NAME, slot)) return '';
    return card('r0', line('name', X.SLOT_NAME[slot]) + line('empty', 'empty') + line('foot', 'bosses drop loot'));
  }

  function fxText(fx) {
    if (!fx) return '';
    const out = Object.keys(SCOPE).filter((k) => typeof fx[k] === 'number').map((k) => '+' + fx[k] + ' Lv ' + SCOPE[k]);
    if (own(REROLL, fx.reroll)) out.push(REROLL[fx.reroll]);
    return out.join(', ');
  }

  function spellCard(s, id) {
    const at = id.lastIndexOf(':');
    const m = X.member(s, id.slice(0, at));
    const sp = m && X.spellsOf(m)[Number(id.slice(at + 1))];
    if (!sp) return '';
    let h = line('name', esc(sp.name)) + row(esc(X.className(m)), 'Level ' + sp.lv) + line('flavour', '“' + esc(sp.text) + '”.');
    const fx = fxText(sp.fx);
    if (fx) h += line('fx', fx);
    if (m.lv < sp.lv) h += line('foot', 'learnt at level ' + sp.lv);
    return card(m.lv >= sp.lv ? 'r2' : 'r0', h);
  }

  function memberCard(s, id, now) {
    const tav = X.tavern(s, now);
    const m = X.member(s, id) || (tav && tav.offers.find((q) => q.id === id));
    if (!m) return '';
    let h = line('name', esc(m.name)) + row(esc(X.className(m)), 'Level ' + m.lv);
    h += line('eff', ic(ROLE_IC[X.roleOf(m)]) + 'effective ' + X.effLv(m).toFixed(1));
    h += row('gear ' + X.gearLv(m).toFixed(1), m.lv >= CFG.maxLv ? 'max' : fmt(m.xp) + '/' + fmt(CFG.xpNeed(m.lv)) + ' xp');
    const spells = X.spellsOf(m).filter((sp) => m.lv >= sp.lv).map((sp) => esc(sp.name));
    if (spells.length) h += line('spells', spells.join(', '));
    const away = X.inRun(s, m.id);
    if (away) h += line('away', 'on a run');
    if (m.vet) h += line('vet', 'Veteran: above your best, comes in blue gear');
    if (!away && s.exp.roster.includes(m)) {
      h += line('foot', 'trains in the barracks: ' + Math.round(100 * CFG.benchXp) + '% xp while others fight');
    }
    return card(m.vet ? 'r2' : 'r0', h);
  }

  function placeCard(s, x, id) {
    if (id === 'home') return card('r0', line('name', 'Your fortress') + line('foot', 'everything sets out from here'));
    if (!own(X.PLACE_BY_ID, id)) return '';
    const p = X.PLACE_BY_ID[id];
    let h = line('name', esc(p.name)) + row((p.raid ? 'Raid · 20' : 'Dungeon · 5'), E.lvRange(p, E.heroicOn(s, x)));
    h += p.bosses.map((b, i) => line('boss', ic('boss') + esc(b) + (i === p.bosses.length - 1 ? ' <small>final</small>' : ''))).join('');
    if (p.lore) h += line('flavour', '“' + esc(p.lore) + '”');
    if (X.locked(s, p)) h += line('foot', 'clear ' + esc(X.PLACE_BY_ID[p.needs].name) + ' first');
    else h += line('foot', CFG.minutes(p.raid ? 'raid' : 'dungeon', p.L) + ' min · cleared ' + (s.exp.cleared[p.id] || 0) + '×');
    return card(p.final ? 'r4' : p.raid ? 'r3' : 'r0', h);
  }

  const BUILDERS = {
    xi: (s, x, id) => bagCard(s, x, id),
    xe: (s, x, id) => wornCard(s, id),
    xn: (s, x, id) => emptyCard(id),
    xs: (s, x, id) => spellCard(s, id),
    xm: (s, x, id, now) => memberCard(s, id, now),
    xp: (s, x, id) => placeCard(s, x, id),
  };

  // The card for a tooltip key of the tab ('' for none).
  function ttExtra(s, ui, key, now) {
    const at = String(key).indexOf(':');
    const kind = key.slice(0, at);
    if (at < 0 || !own(BUILDERS, kind) || !X.ensure(s)) return '';
    return BUILDERS[kind](s, E.xui(ui), key.slice(at + 1), now);
  }

  Object.assign(E, { xItemCard, ttExtra });
  if (!need) {
    for (const kind of Object.keys(BUILDERS)) A.views.tt[kind] = (k, id, key) => ttExtra(A.s, A.ui, key, A.now());
  }
  return { xItemCard, ttExtra, fxText };
});

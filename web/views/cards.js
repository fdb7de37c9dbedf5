// Item cards behind the tooltip keys of the Hero and Collection panels: worn
// and bagged gear, empty slots, legendary pieces, sets and decorations. Cards
// are built from the state each time they show, so they are never stale.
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
  const T = root.CMApp ? A : need('./tooltip.js');
  const { F, esc, ic, fmt } = A;
  const CFG = F.CFG;

  // Set and legend effects: short form (icons and numbers) and long form (words).
  const P = (v) => Math.round(100 * v) + '%';
  const times = (v) => '×' + +(1 + v).toFixed(2);
  const FX = {
    heroPow: [(v) => '+' + P(v) + ic('hero'), (v) => '+' + P(v) + ' hero power'],
    troopPow: [(v) => '+' + P(v) + ic('troops'), (v) => '+' + P(v) + ' troop power'],
    bossPow: [(v) => '+' + P(v) + ic('hero') + ic('boss'), (v) => '+' + P(v) + ' hero power against bosses'],
    bossLoot: [(v) => times(v) + ic('boss') + ic('gold'), (v) => 'boss loot ' + times(v)],
    drop: [(v) => '+' + P(v) + ic('enemy') + '→' + ic('g-helm'), (v) => '+' + P(v) + ' gear from waves'],
    upgrade: [(v) => P(v) + ' ▲', (v) => P(v) + ' chance a find is one rarity better'],
    chestRoll: [(v) => '+' + v + ic('gold') + '/' + ic('chest'), (v) => '+' + v + ' gold roll in every chest'],
    noFall: [() => ic('skull') + '✗', () => 'half as many troops fall in won waves'],
    scout: [(v) => times(v) + ic('scout'), (v) => 'scouting ' + times(v)],
    jackpot: [(v) => times(v) + ' jackpot', (v) => 'chest jackpots ' + times(v) + ' as likely'],
  };
  const SOURCES = { boss: 'bosses', wave: 'waves', chest: 'chests' };

  const fxList = (fx, form) =>
    Object.keys(fx || {})
      .filter((k) => FX[k])
      .map((k) => FX[k][form](fx[k]));
  const fxShort = (fx) => fxList(fx, 0).join(' ');
  const fxLong = (fx) => fxList(fx, 1).join(', ');

  const line = (cls, html) => T.ttLine(cls, html);
  const row = (l, r) => T.ttRow(l, r);
  const card = (r, body) => '<div class="ttc r' + Math.max(0, Math.min(4, r | 0)) + '">' + body + '</div>';

  // Gear power in the units of the castle's total power.
  function shownScale(s) {
    return F.power(s) / Math.max(1e-9, F.troopRaw(s) + F.heroRaw(s));
  }
  const shown = (s, it) => (it ? F.gearPower(it, s) * shownScale(s) : 0);
  // Shown power as text: below 10 with one decimal, so the starter pieces'
  // fraction of a point does not read as nothing.
  const powerText = (v) => (v >= 10 || v <= 0 ? fmt(v) : String(Math.max(0.1, Math.round(v * 10) / 10)));

  // The first tier whose gear cap lets a rarity show its full power.
  function liftTier(r) {
    const need = CFG.gearMult[r];
    for (let t = 0; t < CFG.tiers.length; t++) if (CFG.gearMult[CFG.gearCap[Math.min(t, 3)]] >= need) return t;
    return CFG.tiers.length - 1;
  }

  function setBlock(s, set) {
    const n = F.setCount(s, set.id);
    const eq = (s.hero && s.hero.eq) || {};
    const bag = (s.hero && s.hero.bag) || [];
    let html = line('set', esc(set.name) + ' (' + n + '/4)');
    for (const slot of set.slots) {
      const worn = eq[slot] && eq[slot].set === set.id;
      const own = worn || bag.some((it) => it.slot === slot && it.set === set.id);
      html += line('piece ' + (worn ? 'on' : own ? 'own' : 'off'), esc(set.name + ' ' + F.GEAR_BY_SLOT[slot].piece));
    }
    html += line('bonus' + (n >= 2 ? ' on' : ''), '(2) ' + fxLong(set.two));
    html += line('bonus' + (n >= 4 ? ' on' : ''), '(4) ' + fxLong(set.four));
    return html;
  }

  // A gear card. `o.compare`: the worn item to compare with (null for an empty
  // slot; undefined for no comparison); `o.head` and `o.feet` extra lines.
  function gearCard(s, it, o = {}) {
    if (!it || !Object.prototype.hasOwnProperty.call(F.GEAR_BY_SLOT, it.slot)) return '';
    const g = F.GEAR_BY_SLOT[it.slot];
    const k = shownScale(s);
    const p = F.gearPower(it, s) * k;
    let html = o.head ? line('head', esc(o.head)) : '';
    html += line('name', esc(F.gearName(it)));
    html += row(esc(g.name), esc(F.RARITY[it.r] || ''));
    html += line('power', ic('power') + '<b>' + powerText(p) + '</b> power');
    if (o.compare !== undefined) {
      const d = p - shown(s, o.compare);
      const size = Math.round(Math.abs(d));
      if (size !== 0) html += line(d > 0 ? 'delta up' : 'delta down', (d > 0 ? '▲ +' : '▼ −') + fmt(size) + ' vs. worn');
    }
    if (F.gearCapped(s, it)) {
      html += line('cap', '⌂ held back by your castle · ' + fmt(F.gearPower(it) * k) + ' at ' + esc(A.tierName(liftTier(it.r))));
    }
    const leg = it.leg && F.LEGEND_BY_ID[it.leg];
    if (leg) {
      html += line('equip', 'Equip: ' + fxLong(leg.fx));
      html += line('flavour', '“Forged from ' + leg.parts.map((pt) => esc(pt[0])).join(' and ') + '.”');
    }
    const set = it.set && F.SET_BY_ID[it.set];
    if (set) html += setBlock(s, set);
    for (const f of o.feet || []) html += line('foot', f);
    return card(leg ? 4 : it.r, html);
  }

  function legendCard(s, id) {
    const leg = F.LEGEND_BY_ID[id];
    if (!leg || !s.hero) return '';
    const st = F.legendState(s, id);
    let html = line('name', esc(leg.name));
    html += row(esc(F.GEAR_BY_SLOT[leg.slot].name), 'Legendary');
    html += line('equip', 'Equip: ' + fxLong(leg.fx));
    html += line('parts', 'Parts (' + st.have + '/' + st.need + ')');
    leg.parts.forEach(([partName, from], i) => {
      const held = st.forged || !!s.hero.parts[id + ':' + i];
      html += line('part' + (held ? ' on' : ''), '<span>' + (held ? '✓ ' : '✗ ') + esc(partName) + '</span><span>' + SOURCES[from] + '</span>');
    });
    let foot;
    if (st.forged) foot = 'forged';
    else if (st.cost !== null) foot = 'click ' + ic('forge') + ' to forge · ' + ic('gold') + fmt(st.cost);
    else if (st.have === st.need) foot = 'needs a Forge';
    else foot = 'parts drop rarely from ' + [...new Set(leg.parts.map((pt) => SOURCES[pt[1]]))].join(' and ');
    html += line('foot', foot);
    return card(4, html);
  }

  function decoCard(s, id) {
    const d = F.DECO_BY_ID[id];
    if (!d) return '';
    const slot = F.SLOTS.find((x) => x.id === d.slot) || { name: d.slot };
    const n = s.curios[id] || 0;
    const owned = d.r < 0 || n > 0;
    let html = line('name', esc(d.name));
    html += row(esc(slot.name), d.r < 0 ? 'Starter' : esc(F.RARITY[d.r]));
    if (n >= 2) html += line('count', '×' + n + ' owned');
    const placed = s.deco[d.slot] === id;
    if (placed) html += line('placed', 'In your castle');
    if (!owned) {
      html += line('missing', 'not found yet');
      let how = 'chests';
      if (d.king) how = 'beat the Frost King (from 21 Dec)';
      else if (d.season) how = 'Midwinter gifts, 1 Dec – 6 Jan';
      else if (d.wave > F.decoWave(s)) how = 'in chests after ' + fmt(CFG.decoWaves[d.wave] - s.totals.chests) + ' more opened';
      html += line('foot', how);
    } else if (!placed) html += line('foot', 'click to place');
    return card(Math.max(0, d.r), html);
  }

  const scrapFoot = (s, it) => ic('gold') + fmt(F.scrapGold(s, it));

  function eqCard(s, slot) {
    const it = s.hero && s.hero.eq[slot];
    if (!it) return emptyCard(slot);
    const feet = ['scrap value ' + scrapFoot(s, it)];
    const cost = F.reforgeCost(s, slot);
    if (cost !== null) feet.push('reforge ' + ic('forge') + ' ' + ic('gold') + fmt(cost));
    return gearCard(s, it, { feet });
  }

  function emptyCard(slot) {
    const g = F.GEAR_BY_SLOT[slot];
    if (!g) return '';
    return card(0, line('name', esc(g.name)) + line('empty', 'empty') + line('foot', 'waves, bosses and chests bring gear'));
  }

  function bagCard(s, index, scrapMode) {
    const i = Number(index);
    const it = s.hero && Number.isInteger(i) ? s.hero.bag[i] : null;
    if (!it) return '';
    const worn = s.hero.eq[it.slot] || null;
    const feet = scrapMode
      ? ['click to scrap · ' + scrapFoot(s, it)]
      : ['click to wear' + (F.gearUp(s, it) ? ' ▲' : '') + ' · scrap ' + scrapFoot(s, it)];
    const cost = F.reforgeCost(s, i);
    if (cost !== null) feet.push('reforge once worn · ' + ic('gold') + fmt(cost));
    return gearCard(s, it, { compare: worn, feet }) + (worn ? gearCard(s, worn, { head: 'Worn' }) : '');
  }

  function setCard(s, id) {
    const set = F.SET_BY_ID[id];
    return set ? card(3, setBlock(s, set)) : '';
  }

  const ui = () => (typeof A.ui === 'function' ? A.ui() : A.ui);

  if (!need) {
    Object.assign(A.views.tt, {
      eq: (k, id) => eqCard(A.s, id),
      empty: (k, id) => emptyCard(id),
      bag: (k, id) => bagCard(A.s, id, !!ui().scrap),
      leg: (k, id) => legendCard(A.s, id),
      set: (k, id) => setCard(A.s, id),
      deco: (k, id) => decoCard(A.s, id),
    });
  }
  const api = { FX, fxShort, fxLong, shown, shownScale, powerText, liftTier, gearCard, legendCard, decoCard, eqCard, emptyCard, bagCard, setCard };
  if (!need) A.cards = api;
  return api;
});

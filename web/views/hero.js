// The Hero panel: six gear slots around the Champion's portrait, set and
// legendary bonuses, the legendary pieces to forge, and the bag.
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
  const C = root.CMApp ? A.cards : need('./cards.js');
  const { F, esc, ic, fmt, pct } = A;
  const CFG = F.CFG;

  const attr = (k, v) => ' ' + k + '="' + esc(v) + '"';
  const dis = (on) => (on ? '' : ' disabled');
  const SIDES = [F.GEAR.slice(0, 3), F.GEAR.slice(3)];
  // Items come from the save: a rarity is only ever a class name 0–4, and a
  // piece of an unknown slot is left out rather than break the panel.
  const rc = (it) => 'r' + Math.max(0, Math.min(4, Number(it.r) | 0));
  const known = (it) => it && typeof it === 'object' && Object.prototype.hasOwnProperty.call(F.GEAR_BY_SLOT, it.slot);

  function powerSmall(s, it) {
    const capped = F.gearCapped(s, it);
    return '<small' + (capped ? ' class="cap"' : '') + '>' + (capped ? '⌂' : '') + C.powerText(C.shown(s, it)) + '</small>';
  }

  function slotHTML(s, g) {
    const it = s.hero.eq[g.slot];
    if (!known(it)) return '<div class="slot empty"' + attr('data-tt', 'empty:' + g.slot) + '>' + ic('g-' + g.slot) + '</div>';
    let html = '<div class="slot ' + rc(it) + (it.set ? ' set' : '') + '"' + attr('data-tt', 'eq:' + g.slot) + '>' + ic(F.gearIcon(it)) + powerSmall(s, it);
    const cost = F.reforgeCost(s, g.slot);
    if (cost !== null) {
      html += '<button type="button" class="reforge"' + attr('data-reforge', g.slot) + dis(s.gold >= cost) +
        attr('title', "Reforge to today's strength · " + fmt(cost) + ' gold') + '>' + ic('forge') + '</button>';
    }
    return html + '</div>';
  }

  function powerHTML(s) {
    const total = Math.max(1, F.power(s));
    const hp = F.heroPower(s);
    let html = '<span' + attr('title', "Your champion's power, " + pct(hp / total) + ' of all your power · gear comes from waves, bosses and chests') +
      '>' + ic('hero') + fmt(hp) + ' · ' + pct(hp / total) + '</span>';
    if (F.heroAway(s)) html += ' <span class="away"' + attr('title', 'On an expedition: the fortress fights without the Champion') + '>' + ic('lair') + 'away</span>';
    return html;
  }

  // Set chips for every set with a piece owned, then one chip per worn legendary.
  function bonusHTML(s) {
    const pieces = Object.values(s.hero.eq).concat(s.hero.bag).filter(known);
    let html = '';
    for (const set of F.SETS) {
      const slots = new Set(pieces.filter((it) => it.set === set.id).map((it) => it.slot));
      if (!slots.size) continue;
      const n = F.setCount(s, set.id);
      html += '<span class="setchip' + (n >= 2 ? ' hi' : '') + '"' + attr('data-tt', 'set:' + set.id) + '>' + esc(set.name) + ' <b>' + n + '/4</b> ' +
        '<span class="' + (n >= 2 ? 'on' : 'off') + '">' + C.fxShort(set.two) + '</span> ' +
        '<span class="' + (n >= 4 ? 'on' : 'off') + '">' + C.fxShort(set.four) + '</span></span>';
    }
    for (const g of F.GEAR) {
      const it = s.hero.eq[g.slot];
      const leg = known(it) && it.leg && F.LEGEND_BY_ID[it.leg];
      if (leg) html += '<span class="setchip leg hi"' + attr('data-tt', 'eq:' + g.slot) + '>' + ic(F.gearIcon(it)) + C.fxShort(leg.fx) + '</span>';
    }
    return html;
  }

  function legendsHTML(s) {
    return F.LEGENDS.map((leg) => {
      const st = F.legendState(s, leg.id);
      const held = leg.parts.map((_, i) => st.forged || !!s.hero.parts[leg.id + ':' + i]);
      let html = '<div class="legend' + (st.forged ? ' forged' : held.some(Boolean) ? ' started' : '') + '"' + attr('data-tt', 'leg:' + leg.id) + '>' +
        ic('l-' + leg.id) + '<span class="pips">' + held.map((h) => '<i class="pip' + (h ? ' on' : '') + '"></i>').join('') + '</span>';
      if (st.cost !== null) {
        html += '<button type="button" class="forge"' + attr('data-legend', leg.id) + ' data-hint="legend"' + dis(s.gold >= st.cost) +
          attr('title', 'Forge ' + leg.name + ' · ' + fmt(st.cost) + ' gold') + '>' + ic('forge') + '</button>';
      }
      return html + '</div>';
    }).join('');
  }

  function bagHTML(s, scrapMode) {
    const bag = s.hero.bag;
    const anyUp = bag.some((it) => known(it) && F.gearUp(s, it));
    const junk = bag.filter((it) => known(it) && it.r <= 2 && !F.gearUp(s, it)).reduce((n, it) => n + F.scrapGold(s, it), 0);
    let html = '<div class="baghead"><span' + attr('title', 'Gear you are not wearing · when full, the weakest piece is scrapped') + '>' +
      ic('bag') + bag.length + '/' + CFG.bagSize + '</span>' +
      '<button type="button" data-best data-hint="best"' + dis(anyUp) + attr('title', 'Wear the strongest piece for each slot (set pieces count a bit more)') + '>▲ best</button>' +
      '<button type="button" data-junk' + dis(junk > 0) + attr('title', 'Scrap all grey, green and blue pieces that are weaker than what you wear') + '>✕' + ic('gold') + fmt(junk) + '</button>' +
      '<button type="button" data-scrapmode' + (scrapMode ? ' class="on"' : '') + attr('title', 'Scrap mode: click a piece to scrap it for gold') + '>✕…</button></div>';
    if (!bag.length) return html + '<p class="bagempty">empty · waves, bosses and chests bring gear</p>';
    html += '<div class="bag' + (scrapMode ? ' scrapping' : '') + '">';
    bag.forEach((it, i) => {
      if (!known(it)) return;
      const up = F.gearUp(s, it);
      const capped = F.gearCapped(s, it);
      html += '<button type="button" class="item ' + rc(it) + (it.set ? ' set' : '') + (up ? ' up' : '') + (scrapMode ? ' scrap' : '') + '"' +
        attr('data-gear', i) + attr('data-tt', 'bag:' + i) + attr('aria-label', F.gearName(it)) + '>' + ic(F.gearIcon(it)) +
        '<small' + (capped ? ' class="cap"' : '') + '>' + (up ? '▲' : '') + (capped ? '⌂' : '') + C.powerText(C.shown(s, it)) + '</small></button>';
    });
    return html + '</div>';
  }

  // The worn items as the portrait sees them; the portrait is repainted only
  // when this changes.
  const portraitKey = (s) =>
    F.GEAR.map((g) => {
      const it = s.hero && s.hero.eq[g.slot];
      return it ? g.slot + ':' + it.r + ':' + (it.leg || '') : '';
    }).join('|');

  let painted = null;
  let paints = 0;

  // The panel's frame is made once; only the parts inside it are rewritten,
  // so the portrait's canvas is never replaced by the refresh.
  function frame(box) {
    if (box.querySelector('#portrait')) return;
    box.innerHTML =
      '<div class="doll"><div class="col" id="heroL"></div><div class="mid">' +
      '<canvas id="portrait" width="32" height="44" aria-label="Your champion"></canvas><div id="heroPow"></div></div>' +
      '<div class="col" id="heroR"></div></div><div id="heroSets" class="sets"></div>' +
      '<div id="heroLegs" class="legends"></div><div id="heroBag"></div>';
    painted = null;
  }

  function paintPortrait(s) {
    const key = portraitKey(s);
    const c = A.$('portrait');
    const Art = root.FortressArt;
    if (!c || key === painted || !Art || typeof Art.portrait !== 'function') return;
    const pic = Art.portrait(s.hero ? s.hero.eq : {});
    c.getContext('2d').putImageData(new ImageData(pic.data, pic.w, pic.h), 0, 0);
    painted = key;
    paints += 1;
  }

  const ui = () => (typeof A.ui === 'function' ? A.ui() : A.ui);

  function heroView() {
    const box = A.$('hero');
    const s = A.s;
    if (!box || !s.hero) return;
    frame(box);
    A.setHTML(A.$('heroL'), SIDES[0].map((g) => slotHTML(s, g)).join(''));
    A.setHTML(A.$('heroR'), SIDES[1].map((g) => slotHTML(s, g)).join(''));
    A.setHTML(A.$('heroPow'), powerHTML(s));
    A.setHTML(A.$('heroSets'), bonusHTML(s));
    A.setHTML(A.$('heroLegs'), legendsHTML(s));
    A.setHTML(A.$('heroBag'), bagHTML(s, !!ui().scrap));
    paintPortrait(s);
  }

  if (!need) {
    A.views.panels.hero = heroView;
    A.views.reset.push(() => {
      painted = null;
    });
  }
  return {
    heroView, slotHTML, bonusHTML, legendsHTML, bagHTML, powerHTML, portraitKey,
    get paints() {
      return paints;
    },
  };
});

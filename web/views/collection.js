// The Collection panel: decorations by slot, duplicate trades, the merchant
// and the relics.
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
  const { F, esc, ic, fmt } = A;
  const CFG = F.CFG;

  const chestName = (r) => (root.CMReveal || need('../reveal.js')).RAR[r].name;
  // Relic effects: icon and words.
  const RELIC_FX = {
    gold: ['gold', 'gold'], power: ['power', 'power'], chest: ['chest', 'chests'], scout: ['scout', 'scouting'],
    rush: ['fire', 'Forge Fire'], loot: ['bag', 'wave loot'], build: ['repair', 'cheaper buildings'],
    train: ['troops', 'cheaper troops'], luck: ['star', 'rarer decorations'],
  };

  const attr = (k, v) => ' ' + k + '="' + esc(v) + '"';
  const dis = (on) => (on ? '' : ' disabled');
  const owned = (s, d) => d.r < 0 || (s.curios[d.id] || 0) > 0;
  const pctOf = (v) => Math.round(100 * v) + '%';

  function headHTML(s) {
    const collectible = F.DECO.filter((d) => d.r >= 0);
    const have = collectible.filter((d) => owned(s, d)).length;
    let html = '<div class="colhead">' + ic('chest') + have + '/' + collectible.length + ' · click one to place it in your castle';
    const next = F.decoNext(s);
    if (next) {
      html += '<span' + attr('title', 'New decorations join the chests') + '> · +' + next.pieces + ' new in ' + next.left +
        (next.left === 1 ? ' chest' : ' chests') + '</span>';
    }
    return html + '</div>';
  }

  function slotRow(s, slot) {
    const wave = F.decoWave(s);
    let html = '<div class="decorow"><span class="lbl">' + esc(slot.name) + '</span><div class="pieces">';
    if (F.DECO_START[slot.id] === null) {
      html += '<button type="button" class="deco none' + (s.deco[slot.id] ? '' : ' on') + '"' + attr('data-equip', slot.id + '|') +
        attr('title', 'nothing here') + '>–</button>';
    }
    for (const d of F.DECO.filter((x) => x.slot === slot.id)) {
      const r = Math.max(0, d.r);
      if (owned(s, d)) {
        const n = s.curios[d.id] || 0;
        html += '<button type="button" class="deco r' + r + (s.deco[slot.id] === d.id ? ' on' : '') + '"' + attr('data-equip', slot.id + '|' + d.id) +
          attr('data-tt', 'deco:' + d.id) + attr('aria-label', d.name) + '>' + ic(d.icon) + (n >= 2 ? '<small>' + n + '</small>' : '') + '</button>';
      } else {
        html += '<span class="deco missing r' + r + (d.wave > wave ? ' later' : '') + '"' + attr('data-tt', 'deco:' + d.id) + '>' + ic(d.icon) + '</span>';
      }
    }
    return html + '</div></div>';
  }

  function tradeHTML(s) {
    let html = '<div class="trades"><span' + attr('title', 'Duplicates of one rarity trade for a better chest; the merchant sells chests for gold') +
      '>⇄ duplicates · merchant</span>';
    for (let k = 0; k < 4; k++) {
      const n = F.dupes(s, k);
      const next = Math.min(3, k + 1);
      html += '<button type="button" class="trade r' + k + '"' + attr('data-trade', k) + dis(n >= CFG.tradeCost) +
        attr('title', CFG.tradeCost + ' duplicate ' + F.RARITY[k].toLowerCase() + ' pieces → one ' + chestName(next).toLowerCase()) +
        '><b>' + Math.min(n, 99) + '/' + CFG.tradeCost + '</b>⇄' + ic('ch-' + next) + '</button>';
    }
    const price = F.chestPrice(s);
    html += '<button type="button" class="buy"' + ' data-buy data-hint="buy"' + dis(s.gold >= price) +
      attr('title', 'An iron chest with one decoration, no gold · each further one today costs double') + '>' + ic('gold') + '<b>' + fmt(price) + '</b>→' + ic('ch-1') + '</button>';
    return html + '</div>';
  }

  function relicsHTML(s) {
    const found = new Set(Array.isArray(s.relics) ? s.relics : []);
    let html = '<div class="relhead">' + ic('relic') + F.RELICS.filter((r) => found.has(r.id)).length + '/' + F.RELICS.length + '</div><div class="relics">';
    for (const r of F.RELICS) {
      if (!found.has(r.id)) {
        html += '<span class="relic missing"' + attr('title', 'not found yet · explore ruins on the map') + '>?</span>';
        continue;
      }
      const keys = Object.keys(r.fx).filter((k) => RELIC_FX[k]);
      const title = r.name + ' · ' + keys.map((k) => '+' + pctOf(r.fx[k]) + ' ' + RELIC_FX[k][1]).join(', ');
      html += '<span class="relic"' + attr('title', title) + '>' + ic('relic') + keys.map((k) => '+' + pctOf(r.fx[k]) + ic(RELIC_FX[k][0])).join('') + '</span>';
    }
    return html + '</div>';
  }

  function relicsView() {
    const s = A.s;
    A.setHTML(A.$('relics'), headHTML(s) + F.SLOTS.map((slot) => slotRow(s, slot)).join('') + tradeHTML(s) + relicsHTML(s));
  }

  if (!need) A.views.panels.relics = relicsView;
  return { relicsView, headHTML, slotRow, tradeHTML, relicsHTML, RELIC_FX };
});

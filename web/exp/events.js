// Run events as log lines and toasts, and the combat log under the panels.
// Texts are plain: the log and the toasts escape them when they are shown.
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
  const { esc, ic, fmt } = A;
  const { CFG, itemIcon } = E;

  // A fight other than a pack: its line, a toast per fine piece, and what the
  // Champion brought home for the castle (a legendary part, a castle piece).
  function fightLines(ev, lines, toasts) {
    const loot = ev.loot || [];
    const icons = loot.map((it) => '{' + itemIcon(it) + '}').join('');
    lines.push([ev.won ? 'boss' : 'skull', (ev.won ? '✓ ' : '✗ ') + ev.what + (icons ? ' ' + icons : ''), ev.won ? 'find' : '']);
    for (const it of loot) if (it.r >= 2) toasts.push([itemIcon(it), it.name, 'find gear r' + it.r, it.r >= 3]);
    const part = ev.part;
    if (part) {
      lines.push(['hero', '{' + part.icon + '}' + part.name + ' ' + part.have + '/' + part.need, 'find']);
      toasts.push([part.icon, part.name + ' ' + part.have + '/' + part.need, 'find gear r4', true]);
    }
    const g = ev.heroGear;
    if (g && g.scrap == null) {
      lines.push(['hero', '{' + g.icon + '}' + g.name + (g.up ? ' ▲' : ''), 'find']);
      toasts.push([g.icon, g.name + (g.up ? ' ▲' : ''), 'find gear r' + g.r, g.r >= 3]);
    }
  }

  function lossLines(loss, lines, toasts) {
    for (const f of loss.fallen) lines.push(['skull', '✝ ' + f + ' fell', 'lost']);
    if (loss.fallen.length) toasts.push(['skull', '✝ ' + loss.fallen.join(', '), 'lost', true]);
    if (loss.wounded) lines.push(['hero', 'Champion wounded · ' + CFG.woundH + ' h', '']);
    if (loss.broken.length || loss.worn.length) lines.push(['repair', loss.broken.length + ' broken · ' + loss.worn.length + ' damaged', '']);
  }

  function doneLines(ev, lines, toasts) {
    const name = (ev.heroic ? 'Heroic ' : '') + ev.place.name;
    lines.push(['lair', name + (ev.won ? ' cleared' : ' failed') + (ev.gold ? ' +' + fmt(ev.gold) + '{gold}' : '') +
      (ev.week ? ' ★ weekly' : ''), ev.won ? 'find' : '']);
    if (ev.bench) lines.push(['barracks', 'Barracks training: ' + ev.bench + ' level up' + (ev.bench > 1 ? 's' : ''), '']);
    toasts.push([ev.won ? 'lair' : 'skull', ev.place.name + (ev.won ? ' ✓' : ' ✗'), '', true]);
    if (ev.loss) lossLines(ev.loss, lines, toasts);
    for (const u of ev.ups || []) lines.push(['star', u.name + ' → Lv ' + u.to, '']);
    for (const sp of ev.spells || []) lines.push(['scroll', sp.who + ' learnt ' + sp.spell, 'find']);
    if (ev.freed) {
      lines.push(['crown', 'Sauros has fallen · the land is free · +10% power', 'find']);
      toasts.push(['crown', 'Sauros has fallen!', 'find', true]);
    }
  }

  // One run event → { lines: [icon, text, class], toasts: [icon, text, class, long] }.
  function eventLines(ev) {
    const lines = [];
    const toasts = [];
    if (ev.k === 'enc' && ev.type !== 'trash') fightLines(ev, lines, toasts);
    if (ev.k === 'done') doneLines(ev, lines, toasts);
    return { lines, toasts };
  }

  const CLOG_SHOWN = 60;
  const two = (n) => String(n).padStart(2, '0');

  function combatHTML(s) {
    const ex = s.exp && Array.isArray(s.exp.clog) ? s.exp.clog : [];
    if (!ex.length) return '<li>' + ic('lair') + 'No fights yet.</li>';
    return ex.slice(0, CLOG_SHOWN).map((e) => {
      const d = new Date(e.t);
      return '<li class="' + esc(e.cls || '') + '"><time>' + two(d.getHours()) + ':' + two(d.getMinutes()) + '</time> ' + esc(e.text) + '</li>';
    }).join('');
  }

  Object.assign(E, { eventLines, combatHTML });
  return { eventLines, combatHTML };
});

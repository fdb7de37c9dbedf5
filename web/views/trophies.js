// The Trophies panel: every achievement, earned or not, with the share of
// players who have it once the leaderboard has answered.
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
  const { F, esc, ic } = A;

  const attr = (k, v) => ' ' + k + '="' + esc(v) + '"';
  const count = (x) => (typeof x === 'number' && Number.isFinite(x) ? x : NaN);

  // Share of players per achievement id, in whole percent, from the last board
  // answer. The answer comes from the network: only finite counts are used and
  // every share stays within 0–100 %.
  function shares(doc) {
    const out = {};
    const players = doc && typeof doc === 'object' ? count(doc.players) : NaN;
    const have = doc && doc.ach && typeof doc.ach === 'object' ? doc.ach.have : null;
    if (!(players > 0) || !have || typeof have !== 'object') return out;
    for (const a of F.ACHIEVEMENTS) {
      if (!Object.prototype.hasOwnProperty.call(have, a.id)) continue;
      const n = count(have[a.id]);
      if (!(n >= 0)) continue;
      out[a.id] = Math.max(0, Math.min(100, Math.round((100 * n) / players)));
    }
    return out;
  }

  const two = (n) => String(n).padStart(2, '0');
  const dmy = (t) => {
    const d = new Date(t);
    return two(d.getDate()) + '.' + two(d.getMonth() + 1) + '.' + d.getFullYear();
  };

  function achHTML(s, doc) {
    const got = s.ach || {};
    const share = shares(doc);
    const earned = F.ACHIEVEMENTS.filter((a) => got[a.id] != null).length;
    let html = '<div class="achhead">' + ic('trophy') + earned + '/' + F.ACHIEVEMENTS.length + '</div><div class="achs">';
    for (const a of F.ACHIEVEMENTS) {
      const when = got[a.id];
      const known = Object.prototype.hasOwnProperty.call(share, a.id);
      let title = a.name + ' · ' + a.desc;
      if (when != null && Number.isFinite(Number(when))) title += ' · ' + dmy(Number(when));
      if (known) title += ' · ' + share[a.id] + '% of players';
      html += '<div class="ach' + (when != null ? ' got' : '') + '"' + attr('title', title) + '>' + ic(a.icon) +
        '<span>' + esc(a.name) + '</span>' + (known ? '<small>' + share[a.id] + '%</small>' : '') + '</div>';
    }
    return html + '</div>';
  }

  function achView() {
    A.setHTML(A.$('ach'), achHTML(A.s, A.boardDoc));
  }

  if (!need) A.views.panels.ach = achView;
  return { shares, achHTML, achView };
});

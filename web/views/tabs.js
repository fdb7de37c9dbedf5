// The tab bar of the side column, the "coming" notes of panels not built yet,
// and the introduction card.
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
  const { esc, ic, $, views } = A;

  // id, label, tooltip, the note shown until the panel exists, and the
  // button's icon where it has one.
  const TABS = [
    ['castle', 'Castle', 'Castle', ''],
    ['hero', 'Hero', 'Champion: gear from waves and chests', 'The Champion and the gear of waves and chests are coming.'],
    ['map', 'Scouting', 'Scouting: move the mouse to explore the land around your castle', ''],
    ['exp', 'Expedition', 'Expedition: dungeons and raids with your company', 'Expeditions with your company are coming.', 'lair'],
    ['relics', 'Collection', 'Collection: decorations for your castle, relics', 'Decorations, relics and the merchant are coming.'],
    ['ach', 'Trophies', 'Achievements', 'The trophy cabinet is coming.'],
    ['ranks', 'Ranks', 'Leaderboard', ''],
    ['settings', 'More', 'Settings', ''],
  ];
  const TAB_IDS = TABS.map((t) => t[0]);

  const tabsHTML = () =>
    TABS.map(
      ([id, label, tip, , icon]) =>
        '<button type="button" role="tab" data-tab="' + id + '" title="' + esc(tip) + '" aria-selected="false">' +
        (icon ? ic(icon) : '') + esc(label) + '</button>'
    ).join('');

  const comingHTML = (id) => '<p class="coming">' + esc(TABS.find((t) => t[0] === id)[3]) + '</p>';

  // A stored tab of an older version that has no button opens the Castle.
  const knownTab = (tab) => (TAB_IDS.includes(tab) ? tab : 'castle');

  function showTab(tab) {
    const id = knownTab(tab);
    A.ui.tab = id;
    for (const b of document.querySelectorAll('#tabs [data-tab]')) {
      const on = b.dataset.tab === id;
      b.classList.toggle('on', on);
      b.setAttribute('aria-selected', String(on));
    }
    for (const t of TAB_IDS) {
      const p = $(t);
      if (p) p.hidden = t !== id;
    }
    if (id === 'ranks' && views.board) views.board();
    // Closed tabs are not kept current: the one opened is built now.
    if (views.panels[id]) views.panels[id]();
    if (views.panels.hints) views.panels.hints();
  }

  // The introduction: what turns into what, in icon pairs.
  const INTRO_ROWS = [
    [['key', 'gold', 'Type'], ['click', 'gold', 'Click'], ['scout', 'map', 'Move mouse']],
    [['enemy', 'troops', 'Waves come, you train the troops'], ['key', 'repair', 'Typing repairs'],
      ['click', 'chest', 'Click chests open'], ['hero', 'g-helm', 'Gear up your champion']],
  ];

  const introHTML = () =>
    '<div class="card" role="dialog" aria-labelledby="introHead"><h1 id="introHead">Clackmoor</h1>' +
    INTRO_ROWS.map(
      (row) => '<div class="pairs">' +
        row.map(([a, b, cap]) => '<div class="pair">' + ic(a) + '<span class="to">→</span>' + ic(b) +
          '<span class="cap">' + esc(cap) + '</span></div>').join('') + '</div>'
    ).join('') +
    '<p>Breaks cost nothing. Only counts are kept, never which key.</p>' +
    '<button type="button" data-start class="primary">Start</button></div>';

  function intro(show) {
    const el = $('intro');
    if (!el) return;
    if (show) A.setHTML(el, introHTML());
    el.hidden = !show;
  }

  // Called with every pull in the big window.
  function introIfNew() {
    const el = $('intro');
    if (!A.ui.intro && el && el.hidden) intro(true);
  }

  function startTabs() {
    A.setHTML($('tabs'), tabsHTML());
    for (const id of TAB_IDS) {
      const p = $(id);
      if (p && !views.panels[id] && !p.children.length) A.setHTML(p, comingHTML(id));
    }
  }

  if (!need) {
    views.showTab = (tab) => {
      startTabs();
      showTab(tab);
    };
    views.intro = introIfNew;
    A.showTab = showTab;
    A.intro = intro;
  }
  return { TABS, knownTab, tabsHTML, comingHTML, introHTML, showTab, intro };
});

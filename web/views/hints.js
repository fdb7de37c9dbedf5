// The suggestion: a pulse on the next useful button and a dot on its tab.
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
  const { F } = A;
  const CFG = F.CFG;

  // The most useful next step as [tab, hint], or null.
  function hint(s) {
    if (s.tier > CFG.levyTier && F.troopCount(s) < F.slots(s) && s.gold >= F.unitCost(s, CFG.units[0])) return ['castle', 'fill'];
    if (F.canStartTier(s)) return ['castle', 'tier'];
    if (s.hero) {
      const forgeable = F.LEGENDS.some((l) => {
        const st = F.legendState(s, l.id);
        return st && st.cost !== null && s.gold >= st.cost;
      });
      if (forgeable) return ['hero', 'legend'];
      if (s.hero.bag.some((it) => F.gearUp(s, it))) return ['hero', 'best'];
    }
    let best = null;
    for (const id of Object.keys(CFG.buildings)) {
      if (!F.canBuild(s, id)) continue;
      const cost = F.buildingCost(s, id).gold;
      if (!best || cost < best.cost) best = { id, cost };
    }
    return best ? ['castle', 'build:' + best.id] : null;
  }

  function hints() {
    const h = hint(A.s);
    for (const el of document.querySelectorAll('.hint')) el.classList.remove('hint');
    for (const el of document.querySelectorAll('#tabs .has-hint')) el.classList.remove('has-hint');
    if (!h) return;
    const [tab, key] = h;
    // Compared as attribute values, never built into a selector.
    for (const el of document.querySelectorAll('[data-hint]')) if (el.dataset.hint === key) el.classList.add('hint');
    if (tab !== A.ui.tab) {
      for (const b of document.querySelectorAll('#tabs [data-tab]')) if (b.dataset.tab === tab) b.classList.add('has-hint');
    }
  }

  if (!need) A.views.panels.hints = hints;
  return { hint };
});

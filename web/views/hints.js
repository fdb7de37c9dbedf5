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
  const PULSE_MS = 5600; // the four beats of the pulse in app.css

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

  // Marks the hinted element and its tab, touching only what changes: a
  // class taken off and put back each second would restyle the page. The
  // pulse ('fresh') belongs to the first seconds of a hint, not of an
  // element: panels rebuild the hinted button as its numbers change, and a
  // pulse started again with every new button would never end, repainting
  // the window at full rate.
  let shownKey = null;
  let shownAt = 0;
  function hints() {
    const h = hint(A.s);
    const [tab, key] = h || [null, null];
    if (key !== shownKey) {
      shownKey = key;
      shownAt = A.now();
    }
    const fresh = A.now() - shownAt < PULSE_MS;
    // Compared as attribute values, never built into a selector.
    for (const el of document.querySelectorAll('[data-hint], .hint')) {
      const on = !!h && el.dataset.hint === key;
      el.classList.toggle('hint', on);
      el.classList.toggle('fresh', on && fresh);
    }
    for (const b of document.querySelectorAll('#tabs [data-tab], #tabs .has-hint')) {
      b.classList.toggle('has-hint', !!h && tab !== A.ui.tab && b.dataset.tab === tab);
    }
  }

  if (!need) A.views.panels.hints = hints;
  return { hint };
});

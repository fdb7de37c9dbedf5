// The one click dispatcher of the page: tabs, the goal and task buttons, info
// buttons, then the action buttons, each a call of the castle rules followed
// by the checks, the save and the redraw.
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
  const { F, fmt, tierName } = A;

  const pair = (v) => {
    const at = String(v).indexOf('|');
    return at < 0 ? [String(v), ''] : [v.slice(0, at), v.slice(at + 1)];
  };
  const ask = (text) => (typeof root.confirm === 'function' ? root.confirm(text) : false);
  // What an action answers when the player cancels a confirmation: nothing
  // changed, so nothing is checked, saved or redrawn.
  const CANCELLED = 'cancelled';

  function scrap(s, i) {
    const it = s.hero && s.hero.bag[i];
    if (!it) return;
    const gold = F.scrapGold(s, it);
    const name = F.gearName(it);
    if (it.r >= 3) {
      const lost = it.leg ? ' Its parts would have to be found again.' : '';
      if (!ask('Scrap ' + name + ' for ' + fmt(gold) + ' gold?' + lost)) return CANCELLED;
    }
    const got = F.scrapGear(s, i);
    if (s.hero.bag[i] !== it) A.addLog('bag', '{' + F.gearIcon(it) + '}' + name + ' → +' + fmt(got) + '{gold}');
  }

  // The click table: a button's data name → what it does with the data value.
  // Each logs only what the rules say happened.
  const ACTIONS = {
    equip: (s, v) => {
      const [slot, id] = pair(v);
      F.equip(s, slot, id || null);
    },
    gear: (s, v) => (A.ui.scrap ? scrap(s, Number(v)) : F.equipGear(s, Number(v))),
    best: (s) => F.equipBest(s),
    junk: (s) => {
      const gold = F.scrapJunk(s);
      if (gold > 0) A.addLog('bag', 'Scrapped → +' + fmt(gold) + '{gold}');
    },
    scrapmode: () => {
      A.ui.scrap = !A.ui.scrap;
    },
    legend: (s, v) => {
      const it = F.forgeLegend(s, v);
      if (!it) return;
      const name = F.gearName(it);
      A.addLog('forge', '{' + F.gearIcon(it) + '}' + name + ' forged!', 'find');
      A.toasts.push({ icon: F.gearIcon(it), text: name + '!', cls: 'find gear r4', long: true });
    },
    reforge: (s, v) => {
      if (!F.reforge(s, v)) return;
      const it = s.hero.eq[v];
      A.addLog('forge', '{' + F.gearIcon(it) + '}' + F.gearName(it) + ' reforged ✓', 'find');
    },
    trade: (s, v) => {
      const ev = [];
      F.trade(s, Number(v), ev);
      A.handle(ev, A.snapshot());
    },
    buy: (s) => {
      const ev = [];
      F.buyChest(s, ev);
      A.handle(ev, A.snapshot());
    },
    build: (s, v) => F.build(s, v),
    train: (s, v) => {
      const [id, n] = pair(v);
      F.train(s, id, Number(n));
    },
    fill: (s) => F.autoTrain(s),
    tier: (s) => {
      if (!F.startTier(s)) return;
      if (s.site) A.addLog('wall', tierName(s.site.tier) + ' ' + s.site.laid + '/' + (F.CFG.tiers[s.site.tier].sections || 1));
      else A.addLog('tower', tierName(s.build.tier) + ' started');
    },
    // Cancelling a new keep changes nothing, yet the checks, save and redraw run.
    prestige: (s) => {
      if (!ask('Found a new keep? Gold, buildings and troops start over; relics, decorations, map and fame stay.')) return;
      if (F.prestige(s, A.now())) A.addLog('crown', 'New keep · ★' + s.fame, 'find');
    },
    start: () => {
      A.ui.intro = true;
      A.intro(false);
    },
    howto: () => A.intro(true),
    reset: () => {
      if (!ask('Reset the game? Everything starts over.')) return CANCELLED;
      A.resetGame();
    },
  };

  // The first data name of a button that the table knows.
  function actionOf(btn) {
    for (const key of Object.keys(btn.dataset)) if (Object.prototype.hasOwnProperty.call(ACTIONS, key)) return key;
    return null;
  }

  function after() {
    const s = A.s;
    const t = A.now();
    const before = A.snapshot();
    const ev = F.checkTask(s, []);
    F.checkAch(s, t, ev);
    A.handle(ev, before);
    A.save();
    A.hud();
    A.panels();
  }

  // Opens the tab of a goal or task and brings its hinted element into view:
  // by `data-hint`, by id, or by a `data-<hint>` attribute, all compared as
  // values so no data ever becomes a selector.
  function goTo(value) {
    const [tab, key] = pair(value);
    if (A.small()) A.win('full');
    A.showTab(tab);
    if (!key) return;
    const all = [...document.querySelectorAll('[data-hint]')];
    let el = all.find((e) => e.dataset.hint === key) || document.getElementById(key);
    if (!el && /^[a-z][a-z0-9-]*$/.test(key)) el = [...document.querySelectorAll('#panels *')].find((e) => e.hasAttribute('data-' + key));
    if (el && el.scrollIntoView) el.scrollIntoView({ block: 'nearest' });
  }

  function onClick(e) {
    const btn = e.target && e.target.closest ? e.target.closest('button') : null;
    if (!btn) {
      // A click on a chest in the scene opens it in either window; in the
      // overlay any other click on the scene asks for the big window.
      const inScene = e.target && e.target.closest && e.target.closest('#scene');
      if (inScene && !A.views.sceneClick(e) && A.small()) A.win('full');
      return;
    }
    if (btn.disabled) return;
    const d = btn.dataset;
    if (d.big !== undefined) {
      A.win('full');
      return;
    }
    if (d.tab !== undefined && btn.closest('#tabs')) {
      A.showTab(d.tab);
      A.save();
      return;
    }
    if (d.goal !== undefined) {
      goTo(d.goal);
      A.save();
      return;
    }
    if (btn.classList.contains('i')) {
      const open = btn.getAttribute('aria-expanded') !== 'true';
      btn.setAttribute('aria-expanded', String(open));
      const target = document.getElementById(btn.getAttribute('aria-controls') || '');
      if (target) target.hidden = !open;
      return;
    }
    for (const f of A.views.clicks) if (f(btn)) return;
    const act = actionOf(btn);
    if (!act) return;
    if (ACTIONS[act](A.s, d[act], btn) === CANCELLED) return;
    after();
  }

  function repairBox() {
    const box = A.$('repairFirst');
    if (box && box.checked !== !!A.s.settings.repairFirst) box.checked = !!A.s.settings.repairFirst;
  }

  if (!need) {
    A.views.panels.repair = repairBox;
    document.addEventListener('click', onClick);
    const box = A.$('repairFirst');
    if (box) {
      box.addEventListener('change', () => {
        A.s.settings.repairFirst = box.checked;
        A.save();
      });
    }
  }
  return { ACTIONS, actionOf, pair };
});

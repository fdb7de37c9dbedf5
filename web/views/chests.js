// Chests in the page: the chip in the display, the chest field over the
// overlay, opening one chest or all of them, the loot summary and log line,
// and the gold held back until the reveal's loot lands in the display.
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

  const CHEST_NAMES = (root.CMReveal || need('../reveal.js')).RAR.map((x) => x.name);
  const GIFT_TITLE = 'Midwinter gift';
  const GOT_MS = 900;
  const RELEASE_MS = 550;
  const CLEANUP_MS = 700;
  const SHOWN = 4; // gear and decoration cards of a batch
  const GEAR_SHOWN = 3;
  // Where each kind of loot flies: an element id or a tab.
  const TARGETS = { gold: '#pGold', relic: 'relics', deco: 'relics', more: 'relics', gear: 'hero', part: 'hero' };

  // --- Pure parts ------------------------------------------------------------

  const byRarityThenPower = (a, b) => b.r - a.r || (b.p || 0) - (a.p || 0);

  // One reveal's loot from the results of several `openChest` calls.
  function summarise(results) {
    let r = 0;
    let gifts = 0;
    let gold = null;
    let repair = null;
    const other = [];
    const decos = [];
    const gear = [];
    for (const res of results) {
      r = Math.max(r, res.r);
      if (res.why === 'winter') gifts += 1;
      for (const it of res.items) {
        if (it.k === 'gold' || (it.k === 'gear' && it.scrap != null)) {
          gold = gold || { k: 'gold', n: 0 };
          gold.n += it.k === 'gold' ? it.n : it.scrap;
          if (it.jackpot) {
            gold.jackpot = it.jackpot;
            gold.jackpots = (gold.jackpots || 0) + 1;
          }
        } else if (it.k === 'repair') {
          repair = repair || { k: 'repair', ids: [] };
          for (const id of it.ids) if (!repair.ids.includes(id)) repair.ids.push(id);
        } else if (it.k === 'deco') decos.push(it);
        else if (it.k === 'gear') gear.push(it);
        else other.push(it);
      }
    }
    const fresh = decos.filter((d) => !d.dupe).sort((a, b) => b.r - a.r);
    const gearShown = gear.slice().sort(byRarityThenPower).slice(0, GEAR_SHOWN);
    const decoShown = fresh.slice(0, SHOWN - Math.min(2, gearShown.length));
    const items = [gold, repair].filter(Boolean).concat(other, gearShown, decoShown);
    const hidden = decos.length + gear.length - gearShown.length - decoShown.length;
    if (hidden > 0) items.push({ k: 'more', n: hidden, fresh: fresh.length - decoShown.length });
    return { r, count: results.length, why: gifts === results.length ? 'winter' : 'mixed', items };
  }

  // The log's words for one loot item; {name} marks an icon.
  function lootText(it) {
    switch (it.k) {
      case 'repair': return '{repair}';
      case 'relic': return '{relic}' + it.name;
      case 'deco': return '{' + it.icon + '}' + it.name + (it.dupe ? ' ×' + it.n : ' ✦');
      case 'gear': return '{' + it.icon + '}' + it.name + (it.scrap != null ? ' → +' + fmt(it.scrap) + '{gold}' : it.up ? ' ▲' : '');
      case 'part': return '{' + it.icon + '}' + it.name + ' ' + it.have + '/' + it.need;
      case 'more': return '+' + it.n + '{chest}';
      default: return '+' + fmt(it.n) + '{' + it.k + '}' + (it.jackpot ? ' ×' + it.jackpot : '');
    }
  }

  const titleOf = (res) => res.name || CHEST_NAMES[res.r] || CHEST_NAMES[0];

  function logLine(res) {
    return titleOf(res) + (res.count > 1 ? ' ×' + res.count : '') + ' ' + res.items.map(lootText).join(' ');
  }

  // Decorations delivered to the chests between two delivery levels.
  const delivered = (before, after) => F.DECO.filter((d) => d.r >= 0 && !d.season && d.wave > before && d.wave <= after).length;

  // The chip's class, title and content for a state.
  function chipView(s, t, gotAt) {
    const q = s.chest.queue;
    const best = q.reduce((m, c) => Math.max(m, c.r), 0);
    const needMins = F.chestNeed(s);
    const left = Math.max(1, Math.ceil(needMins - s.chest.mins));
    let cls = 'cchip r' + best + (q.length ? '' : ' empty') + (t - gotAt < GOT_MS ? ' got' : '');
    let title = q.length ? q.length + (q.length > 1 ? ' chests' : ' chest') + ' · click to open · ' : '';
    title += 'next chest in ' + left + ' active min';
    const html = ic('ch-' + best) + (q.length ? '<b>' + q.length + '</b>' : '') + A.bar(s.chest.mins / needMins);
    return { cls, title, html, best, n: q.length };
  }

  // The index `openChests` opens for one chest: `at` when it is a queue index,
  // else the first chest of the highest rarity.
  function pickChest(queue, at) {
    if (Number.isInteger(at) && at >= 0 && at < queue.length) return at;
    let best = 0;
    queue.forEach((c, i) => {
      if (c.r > queue[best].r) best = i;
    });
    return best;
  }

  // Meadow behind the chest of the overlay's chest field, as palette keys.
  function meadowKey(x, y) {
    const h = (a, b, n) => {
      let v = (Math.imul(a, 374761393) + Math.imul(b, 668265263) + Math.imul(n, 2147483647)) | 0;
      v = Math.imul(v, 1274126177);
      return ((v ^ (v >>> 13)) >>> 0) % 1000 / 1000;
    };
    if (((x - 96) / 26) ** 2 + ((y - 33) / 6) ** 2 < 1 && h(x, y, 6) > 0.25) return h(x, y, 7) > 0.5 ? 'e1' : 'e2';
    if (h(x, y, 4) > 0.996) return h(x, y, 5) > 0.5 ? 'fl0' : 'fl1';
    const noise = (h(x >> 3, y >> 2, 1) + h(x >> 2, y >> 1, 2) + 0.6 * h(x, y, 3)) / 2.6;
    return noise < 0.36 ? 'gr1' : noise > 0.6 ? 'gr3' : 'gr2';
  }

  const pure = { summarise, lootText, logLine, delivered, chipView, pickChest, meadowKey, CHEST_NAMES };
  if (need) return pure;

  // --- In the page -------------------------------------------------------------

  const doc = root.document;
  const R = () => root.CMReveal;
  const hold = { gold: 0 };
  let chestGotAt = -Infinity;
  const releases = [];
  let releasing = 0;
  const LON = -new Date().getTimezoneOffset() / 4;

  // Chest icons from the scene's chest bitmap: a 12 × 12 icon and the chest at
  // its own size for the overlay's chest field.
  function chestIcons() {
    const Art = root.FortressArt;
    if (!Art || !Art.CHEST_PX) return;
    const rules = [];
    for (let r = 0; r < 4; r++) {
      const [body, dark, metal, lock] = Art.CHEST[r];
      const colours = { o: Art.CHEST_OUTLINE || [34, 28, 40], L: body, B: body, D: dark, M: metal, k: lock };
      const url = (size, ox, oy) => {
        const c = doc.createElement('canvas');
        c.width = size[0];
        c.height = size[1];
        const g = c.getContext('2d');
        Art.CHEST_PX.forEach((row, y) => {
          for (let x = 0; x < row.length; x++) {
            const rgb = colours[row[x]];
            if (!rgb) continue;
            g.fillStyle = 'rgb(' + rgb.join(',') + ')';
            g.fillRect(ox + x, oy + y, 1, 1);
          }
        });
        return c.toDataURL();
      };
      // `ic('ch-' + r)` gives the icon set's class name; `.ic.ch-<r>` stays for plain markup.
      rules.push('.ic.ch-' + r + ',.ic-ch-' + r + '{background-image:url(' + url([12, 12], 1, 3) + ')}');
      rules.push('.chx-' + r + '{background-image:url(' + url([9, 7], 0, 0) + ')}');
    }
    const style = doc.createElement('style');
    style.textContent = rules.join('\n');
    doc.head.appendChild(style);
  }

  const body = () => doc.body.classList;
  const ui = () => (typeof A.ui === 'function' ? A.ui() : A.ui);

  function hudResources() {
    if (typeof A.hudRes === 'function') A.hudRes();
    else A.hud();
  }

  function cchip() {
    const el = A.$('chip');
    if (el) {
      const v = chipView(A.s, A.now(), chestGotAt);
      A.setHidden(el, !!(R() && R().open));
      A.setHTML(el, '<button type="button" class="' + v.cls + '" data-chest title="' + esc(v.title) + '">' + v.html + '</button>');
    }
    cta();
  }

  let meadowKeyNow = '';

  function cta() {
    const q = A.s.chest.queue;
    const wanted = q.length > 0 && !(R() && R().open);
    if (wanted && body().contains('overlay') && !body().contains('chest') && !body().contains('cta')) A.win('cta');
    if (!wanted && body().contains('cta')) A.win('overlay');
    const field = A.$('ctaField');
    if (!field || !wanted) return;
    const best = q.reduce((m, c) => Math.max(m, c.r), 0);
    const inner = field.firstElementChild;
    if (inner && inner.className !== 'chx chx-' + best) inner.className = 'chx chx-' + best;
    paintMeadow(field);
  }

  function paintMeadow(field) {
    const Art = root.FortressArt;
    if (!Art || typeof Art.palette !== 'function') return;
    const t = A.now();
    const view = { phase: F.skyPhase(t, 51, LON), winter: !!F.season(t) };
    const key = view.phase + '|' + view.winter;
    if (key === meadowKeyNow) return;
    meadowKeyNow = key;
    const pal = Art.palette(view);
    const c = doc.createElement('canvas');
    c.width = 192;
    c.height = 40;
    const g = c.getContext('2d');
    const img = g.createImageData(192, 40);
    for (let y = 0; y < 40; y++) {
      for (let x = 0; x < 192; x++) {
        const rgb = pal[meadowKey(x, y)] || pal.gr2 || [90, 140, 70];
        img.data.set([rgb[0], rgb[1], rgb[2], 255], (y * 192 + x) * 4);
      }
    }
    g.putImageData(img, 0, 0);
    field.style.backgroundImage = 'url(' + c.toDataURL() + ')';
  }

  function target(k) {
    const where = TARGETS[k];
    if (!where) return null;
    const el = where[0] === '#' ? A.$(where.slice(1)) : doc.querySelector('#tabs [data-tab="' + where + '"]');
    return el && el.getClientRects().length ? el : null;
  }

  // Loot reached the display: the target bumps and held gold climbs in.
  function land(k, n) {
    const el = target(k);
    if (el) {
      el.classList.remove('bump');
      void el.offsetWidth;
      el.classList.add('bump');
    }
    if (k === 'gold' && n > 0) {
      releases.push({ n, done: 0, t0: Date.now() });
      if (!releasing) releasing = root.requestAnimationFrame(release);
    }
  }

  function release() {
    releasing = 0;
    const t = Date.now();
    for (const r of releases) {
      const p = Math.min(1, (t - r.t0) / RELEASE_MS);
      const want = Math.round(r.n * (1 - (1 - p) * (1 - p)));
      hold.gold = Math.max(0, hold.gold - (want - r.done));
      r.done = want;
    }
    for (let i = releases.length - 1; i >= 0; i--) if (releases[i].done >= releases[i].n) releases.splice(i, 1);
    hudResources();
    if (releases.length) releasing = root.requestAnimationFrame(release);
  }

  function onDone(action) {
    setTimeout(() => {
      if (R() && R().open) return;
      hold.gold = 0;
      releases.length = 0;
      hudResources();
    }, CLEANUP_MS);
    A.hud();
    if (action === 'next') openChests(false);
    else if (action === 'all') openChests(true);
    else if (body().contains('chest')) A.win(A.s.chest.queue.length ? 'cta' : 'overlay');
  }

  function openChests(all, at) {
    const s = A.s;
    if ((R() && R().open) || !s.chest.queue.length) return;
    if (body().contains('overlay')) A.win('chest');
    const waveBefore = F.decoWave(s);
    let res;
    if (all) {
      const results = [];
      while (s.chest.queue.length) results.push(F.openChest(s, 0));
      res = summarise(results);
    } else {
      const one = F.openChest(s, pickChest(s.chest.queue, at));
      res = { r: one.r, count: 1, why: one.why === 'winter' ? 'winter' : undefined, items: one.items };
    }
    if (res.why === 'winter') res.name = GIFT_TITLE;
    // Gear cards show power in the units of the panels.
    for (const it of res.items) {
      if (it.k !== 'gear' || !it.it || !A.cards) continue;
      it.p = A.cards.shown(s, it.it);
      it.pText = A.cards.powerText(it.p);
    }
    for (const it of res.items) if (it.k === 'gold') hold.gold += it.n;
    A.addLog(res.why === 'winter' ? 'gift' : 'chest', logLine(res), 'find');
    if (res.items.some((it) => it.done)) {
      A.addLog('trophy', 'Midwinter complete ✓', 'find');
      A.toasts.push({ icon: 'c-crown', text: 'All four Midwinter pieces!', cls: 'find', long: true });
    }
    const waveAfter = F.decoWave(s);
    if (waveAfter > waveBefore) {
      const n = delivered(waveBefore, waveAfter);
      A.addLog('chest', n + ' new decorations in chests', '');
      A.toasts.push({ icon: 'chest', text: n + ' new decorations in chests!', cls: '', long: true });
    }
    const before = A.snapshot();
    const ev = F.checkTask(s, []);
    F.checkAch(s, A.now(), ev);
    A.handle(ev, before);
    A.save();
    A.hud();
    A.panels();
    R().play(res, {
      more: s.chest.queue.length, ic: A.ic, fmt: A.fmt, esc: A.esc,
      sound: !!ui().sound, target, onLand: land, onDone,
    });
    cchip();
  }

  // The two chest rows of the click dispatcher.
  function chestClick(btn) {
    if (btn.id === 'ctaField' || btn.hasAttribute('data-cta')) {
      openChests(false);
      return true;
    }
    if (btn.hasAttribute('data-chest')) {
      if (!A.s.chest.queue.length && A.small()) A.win('full');
      openChests(false);
      return true;
    }
    return false;
  }

  // A click on the scene: the chest under it (from the scene's click boxes).
  function sceneHit(e) {
    const c = A.$('sceneCanvas');
    const hits = A.sceneHits || [];
    if (!c || !hits.length) return null;
    const r = c.getBoundingClientRect();
    const x = ((e.clientX - r.left) / r.width) * 192;
    const y = ((e.clientY - r.top) / r.height) * 120;
    return hits.find((h) => x >= h.x && x < h.x + h.w && y >= h.y && y < h.y + h.h) || null;
  }

  function sceneClick(e) {
    const hit = sceneHit(e);
    if (!hit) return false;
    const at = A.s.chest.queue.findIndex((c) => c.r === hit.r && (c.why === 'winter') === !!hit.gift);
    openChests(false, at < 0 ? undefined : at);
    return true;
  }

  chestIcons();
  const views = A.views;
  const prevHud = views.hud;
  views.hud = (...args) => {
    if (typeof prevHud === 'function') prevHud(...args);
    cchip();
  };
  views.chipBump = () => {
    chestGotAt = A.now();
  };
  views.reset.push(() => {
    hold.gold = 0;
    releases.length = 0;
  });
  if (Array.isArray(views.clicks)) views.clicks.push(chestClick);
  views.sceneClick = sceneClick;
  // The display shows the state's gold less what is held here.
  Object.defineProperty(A, 'held', {
    get: () => hold.gold,
    set: (v) => {
      hold.gold = Math.max(0, Number(v) || 0);
    },
    configurable: true,
  });
  const scene = A.$('sceneCanvas');
  if (scene) {
    scene.addEventListener('pointermove', (e) => {
      scene.style.cursor = sceneHit(e) ? 'pointer' : '';
    });
  }
  Object.assign(A, { openChests, cchip, cta, land, sceneHit, hold, chestTarget: target });
  return pure;
});

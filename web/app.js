// Page driver: keeps the game state, pulls activity from the host, feeds the
// castle rules, presents their events and saves. The views, loaded after it,
// fill in the hooks of `views` below; the driver starts once the document is
// parsed, so every hook is in place by then.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})('CMApp', function (root, need) {
  'use strict';

  const F = root.Fortress || need('./assets/js/fortress.js');
  const I = root.FortressIcons || need('./assets/js/fortress-icons.js');
  const host = () => root.CMHost;

  const PULL_MS = 250;
  // After a quiet spell the page pulls once a second; the host wakes it at
  // once with the first count or a mode change (the 'cm-wake' event).
  const REST_PULL_MS = 1000;
  const DRAW_MS = 100;
  const PANELS_MS = 1000;
  const SAVE_MS = 30000;
  const BOARD_MS = 300000;
  const QUIET_MS = 60000;
  const MODE_GUARD_MS = 1000;
  const LOG_KEPT = 80;
  // A hidden window or a reveal left open all day must not pile up battles
  // and toasts without end; the oldest give way.
  const ANIMS_KEPT = 8;
  const TOASTS_KEPT = 12;

  const CHEST_NAMES = ['Wooden chest', 'Iron chest', 'Golden chest', 'Royal chest'];
  const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const TASK_ICONS = {
    train: 'troops', build: 'tower', shop: 'bag', deco: 'star',
    chests: 'chest', waves: 'enemy', fire: 'fire', scout: 'scout',
  };
  const TILE_NAMES = { vein: 'Gold vein', village: 'Village', ruins: 'Ruins', bandits: 'Bandits', forest: 'Forest' };

  // ---------------------------------------------------------------------------
  // State of the page
  // ---------------------------------------------------------------------------

  let s = null;
  let log = [];
  let extra = {};
  let modeAt = 0;
  let pend = { keys: 0, clicks: 0, meters: 0 };
  let lastAct = -Infinity;
  let repairPulse = 0;
  let leaving = null;
  const anims = [];
  const toasts = [];

  // The change stamp: moved by everything that can change what the display
  // shows (the rules ran, an event, counts, a click, the window mode), so the
  // once-a-second refresh can skip what did not change.
  let stamp = 0;
  const touch = () => {
    stamp += 1;
  };

  // A loaded save that could not be used. It is set aside through the host
  // before the fresh game saves for the first time, so it is never overwritten.
  let unusable = null;

  // ---------------------------------------------------------------------------
  // Formatting
  // ---------------------------------------------------------------------------

  function fmt(n) {
    n = Math.floor(n);
    if (n < 1000) return String(n);
    if (n < 1e6) return n < 1e4 ? (n / 1e3).toFixed(1) + 'k' : Math.round(n / 1e3) + 'k';
    if (n < 1e9) return n < 1e7 ? (n / 1e6).toFixed(2) + 'M' : (n / 1e6).toFixed(1) + 'M';
    return (n / 1e9).toFixed(1) + 'B';
  }

  const pct = (x) => Math.round(100 * x) + '%';

  const esc = I.esc;
  // An attribute with its escaped value, led by a space: attr('title', t).
  const attr = (name, value) => ' ' + name + '="' + esc(value) + '"';
  const has = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  const ic = (name, title) => I.tag(name, title);

  // Escapes first, so markup in a text can never become markup on the page,
  // then turns every known {name} into its icon.
  function rich(t) {
    return esc(t).replace(/\{([A-Za-z0-9_-]+)\}/g, (whole, name) => (has(I.ICONS, name) ? I.tag(name) : whole));
  }

  function tierName(t) {
    const tier = F.CFG.tiers[t];
    if (!tier) return '';
    if (tier.part) return tier.part < 4 ? 'Citadel ' + tier.part + '/4' : 'Citadel';
    return tier.name;
  }

  const two = (n) => String(n).padStart(2, '0');

  // ---------------------------------------------------------------------------
  // Time, state, load and save
  // ---------------------------------------------------------------------------

  function now() {
    const h = host();
    const offset = h && typeof h.testOffset === 'number' ? h.testOffset : 0;
    return Date.now() + offset;
  }

  function fresh() {
    const seed = new Uint32Array(1);
    root.crypto.getRandomValues(seed);
    return F.create(seed[0], now());
  }

  const isRecord = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);

  function restore(v) {
    if (!isRecord(v)) return null;
    const state = F.migrate(v.state, now());
    if (!state) return null;
    log = Array.isArray(v.log) ? v.log.slice(0, LOG_KEPT) : [];
    extra = isRecord(v.extra) ? v.extra : {};
    return state;
  }

  // The host refuses a save envelope of more bytes than this.
  const SAVE_LIMIT = 4194304;

  // UTF-8 takes at most three bytes per UTF-16 unit, so most texts need no count.
  const fitsSave = (text) => text.length * 3 <= SAVE_LIMIT || new TextEncoder().encode(text).length <= SAVE_LIMIT;

  // The envelope's text and how many log entries it holds. When the log makes
  // it too big for the host, older entries go, halving the log until it fits:
  // the game itself is never cut.
  function packEnvelope(state, entries, more) {
    let kept = Math.min(entries.length, LOG_KEPT);
    let text = JSON.stringify({ state, log: entries.slice(0, kept), extra: more });
    while (kept > 0 && !fitsSave(text)) {
      kept >>= 1;
      text = JSON.stringify({ state, log: entries.slice(0, kept), extra: more });
    }
    return { text, kept };
  }

  function envelope() {
    const packed = packEnvelope(s, log, extra);
    if (packed.kept < Math.min(log.length, LOG_KEPT)) log.length = packed.kept;
    return packed.text;
  }

  // The host tells once when saving starts failing and once when it works again.
  function savingNotice(ok, why) {
    failing = !ok;
    if (!ok) sentText = null;
    if (ok) logAndToast('log', 'Saving works again.', 'find');
    else logAndToast('damaged', 'Saving failed: ' + why + '. Play on: the game is saved as soon as saving works again.', 'lost', true);
  }

  // Sets the unusable save aside once; until the host confirms, nothing is saved.
  function keepUnusable() {
    const h = host();
    if (!unusable.pending) {
      unusable.pending = Promise.resolve()
        .then(() => (typeof h.setAside === 'function' ? h.setAside(unusable.why) : Promise.reject(new Error('no setAside'))))
        .then((name) => {
          const where = name ? ' It was kept as ' + name + '.' : '';
          addLog('days', 'Your old save could not be used (' + unusable.why + '); a new game has begun.' + where, 'lost');
          unusable = null;
        })
        .catch(() => {
          if (unusable) unusable.pending = null;
        });
    }
    return unusable ? unusable.pending : Promise.resolve();
  }

  // The envelope the host last took while saving worked, and whether the
  // host reports saving failing: the timer's save leaves out an envelope the
  // host already has, never one while saving fails.
  let sentText = null;
  let failing = false;
  // True while the game cannot be written as text (JSON.stringify throws,
  // say on a state nested too deeply): the player hears it once, and the
  // save on disk stays as it was.
  let unwritable = false;

  function save(always = true) {
    const h = host();
    if (!h || !s) return Promise.resolve();
    if (unusable) return keepUnusable().then(() => (unusable ? undefined : save(always)));
    let text;
    try {
      text = envelope();
    } catch (e) {
      if (!unwritable) savingNotice(false, 'the game could not be written as text (' + ((e && e.message) || e) + ')');
      unwritable = true;
      return Promise.resolve();
    }
    if (unwritable) savingNotice(true);
    unwritable = false;
    if (!always && !failing && text === sentText) return Promise.resolve();
    try {
      return Promise.resolve(h.save(text)).then(
        () => {
          if (!failing) sentText = text;
        },
        () => {}
      );
    } catch (e) {
      return Promise.resolve();
    }
  }

  // Every 30 s: a save when anything of the envelope changed.
  const saveChanged = () => save(false);

  function load() {
    const h = host();
    if (h) h.onSaveResult = savingNotice;
    return Promise.resolve()
      .then(() => h.load())
      .then(
        (text) => {
          if (!text) return;
          let v;
          try {
            v = JSON.parse(text);
          } catch (e) {
            unusable = { why: 'not JSON' };
            return;
          }
          const state = restore(v);
          if (state) s = state;
          else unusable = { why: 'rejected by migration' };
        },
        (err) => {
          // The host names what is wrong with the file, such as "save.json is not UTF-8 text".
          unusable = { why: err && err.message ? err.message : String(err) };
        }
      );
  }

  // ---------------------------------------------------------------------------
  // Activity feed
  // ---------------------------------------------------------------------------

  function feed(keys, clicks, meters) {
    if (!(keys + clicks + meters > 0)) return;
    pend.keys += keys;
    pend.clicks += clicks;
    pend.meters += meters;
    lastAct = now();
    touch();
    if (keys > 0) repairPulse = 4;
  }

  function snapshot() {
    const out = {};
    for (const id of Object.keys(s.buildings)) out[id] = { lvl: s.buildings[id].lvl, cond: s.buildings[id].cond };
    return out;
  }

  function flush() {
    const t = now();
    const idle = !(pend.keys + pend.clicks + pend.meters > 0);
    if (idle && t - lastAct > QUIET_MS) return false;
    const before = snapshot();
    const effBefore = s.totals.eff;
    const inp = pend;
    pend = { keys: 0, clicks: 0, meters: 0 };
    handle(F.input(s, inp, t), before);
    hook('typed', s.totals.eff - effBefore);
    touch();
    return true;
  }

  // ---------------------------------------------------------------------------
  // Events
  // ---------------------------------------------------------------------------

  function addLog(icon, text, cls) {
    const d = new Date(now());
    log.unshift({ t: two(d.getHours()) + ':' + two(d.getMinutes()), ic: icon, text, cls: cls || '' });
    if (log.length > LOG_KEPT) log.length = LOG_KEPT;
    touch();
  }

  function toast(icon, text, cls, long) {
    toasts.push({ icon, text, cls: cls || '', long: !!long });
  }

  const trim = (list, kept) => list.splice(0, Math.max(0, list.length - kept));

  function logAndToast(icon, text, cls, long) {
    addLog(icon, text, cls);
    toast(icon, text, cls, long);
  }

  function waveText(e) {
    let t = (e.frost ? 'Frost King' : e.boss ? 'Boss' : 'Wave') + ' ' + e.n + ' ';
    t += e.won ? '✓ +' + fmt(e.loot) + '{gold}' : '✗ \u2212' + fmt(e.stolen) + '{gold}';
    if (e.crown) t += ' +{c-crown}';
    if (e.gear && e.gear.scrap == null) t += ' +{' + e.gear.icon + '}';
    if (e.part) t += ' +{' + e.part.icon + '}' + e.part.have + '/' + e.part.need;
    if (e.boss && e.won) t += ' +{chest}';
    const fallen = e.fallen || {};
    const fell = Object.keys(fallen).filter((id) => fallen[id] > 0);
    if (fell.length) t += ' {skull}' + fell.map((id) => fallen[id] + '{' + id + '}').join('');
    const hurt = Object.values(e.wounded || {}).reduce((a, b) => a + b, 0);
    if (hurt > 0) t += ' {heal}' + hurt;
    if (e.damaged && e.damaged.length) t += ' {damaged}' + e.damaged.map((id) => '{' + id + '}').join('');
    return t;
  }

  function tileText(e) {
    const name = TILE_NAMES[e.tile] || e.tile;
    if (e.tile === 'vein') return name + ' +2% {gold}';
    if (e.tile === 'village') return name + ' +3 {troops}';
    if (e.tile === 'forest') return name + ' +' + fmt(e.gold) + '{gold}';
    if (e.tile === 'bandits') return name + (e.won ? ' ✓ +' + fmt(e.gold) + '{gold}' : ' ✗');
    return name;
  }

  function dayText(d) {
    let t = 'Yesterday {key}' + fmt(d.keys) + ' {click}' + fmt(d.clicks) + ' {enemy}' + d.won + '/' + d.waves;
    if (d.repaired > 0) t += ' {repair}' + d.repaired;
    if (d.relics && d.relics.length) t += ' {relic}' + d.relics.length;
    return t;
  }

  function winterText(end) {
    const d = new Date(end);
    d.setDate(d.getDate() - 1);
    return 'Midwinter until ' + d.getDate() + ' ' + MONTHS[d.getMonth()] + ' · daily {gift} · {boss} Frost King 21 Dec';
  }

  function taskText(e) {
    let t = 'Daily task done ✓ +' + fmt(e.gold) + '{gold} · ' + e.week + '/7 this week';
    if (e.week === F.CFG.taskWeek) t += ' · royal chest!';
    return t;
  }

  function waveFinds(e) {
    const g = e.gear;
    if (g && g.scrap == null && g.r >= 2) {
      toast(g.icon, g.name + (g.up ? ' ▲' : ''), 'find gear r' + g.r, g.r >= 3);
    }
    if (e.part) toast(e.part.icon, e.part.name + ' ' + e.part.have + '/' + e.part.need, 'find gear r4', true);
  }

  function presentWave(e, before) {
    const icon = e.frost ? 'frost' : e.boss ? 'boss' : 'enemy';
    const text = waveText(e);
    const cls = e.won ? 'won' : 'lost';
    addLog(icon, text, cls);
    const fallen = Object.values(e.fallen || {}).reduce((a, b) => a + b, 0);
    anims.push({ won: e.won, boss: e.boss, frost: e.frost, before, icon, text, cls, long: e.boss, fallen });
    trim(anims, ANIMS_KEPT);
    waveFinds(e);
  }

  function presentChest(e) {
    if (e.why === 'winter') {
      addLog('gift', 'Midwinter gift', 'find');
      toast('gift', 'Midwinter gift!', 'find');
      return;
    }
    const name = CHEST_NAMES[e.r] || CHEST_NAMES[0];
    const gold = e.r >= 2;
    addLog('chest', name, gold ? 'find' : '');
    if (gold) toast('chest', name + '!', 'find');
    hook('chipBump');
  }

  const PRESENTERS = {
    wave: presentWave,
    chestGot: presentChest,
    dupe: (e) => logAndToast('relic', '+' + fmt(e.gold) + '{gold}', 'find'),
    relic: (e) => logAndToast('relic', e.name, 'find'),
    tile: (e) => logAndToast(e.tile, tileText(e), 'find'),
    repaired: (e) => logAndToast('repair', '{' + e.id + '} ✓', ''),
    winter: (e) => logAndToast('frost', winterText(e.end), 'find', true),
    ach: (e) => logAndToast('trophy', e.name + ' {' + e.icon + '}', 'find'),
    task: (e) => logAndToast(TASK_ICONS[e.id] || 'star', taskText(e), 'find', true),
    tier: (e) => logAndToast('tower', e.name + ' ✓', 'find'),
    buildday: (e) => logAndToast('days', tierName(e.tier) + ' build day ' + e.have + '/' + e.need + ' ✓', 'find'),
    day: (e) => {
      if (e.summary && e.summary.raw >= 1) logAndToast('days', dayText(e.summary), '');
    },
  };

  function handle(ev, before) {
    touch();
    for (const e of ev || []) {
      if (e && has(PRESENTERS, e.type)) PRESENTERS[e.type](e, before);
    }
    const trophies = toasts.filter((t) => t.icon === 'trophy');
    if (trophies.length > 3) {
      const rest = toasts.filter((t) => t.icon !== 'trophy');
      toasts.length = 0;
      toasts.push(...rest, { icon: 'trophy', text: trophies.length + ' achievements', cls: 'find', long: false });
    }
    trim(toasts, TOASTS_KEPT);
  }

  // ---------------------------------------------------------------------------
  // Window modes
  // ---------------------------------------------------------------------------

  function bodyClasses(m) {
    const b = root.document && root.document.body;
    if (!b) return;
    const wasSmall = b.classList.contains('overlay');
    const before = b.className;
    b.classList.toggle('overlay', m !== 'full');
    b.classList.toggle('chest', m === 'chest');
    b.classList.toggle('cta', m === 'cta');
    if (b.className !== before) touch();
    // The overlay builds no tab panels; the big window shows them current at once.
    if (wasSmall && m === 'full' && s) panels();
  }

  function win(m) {
    try {
      host().mode(m);
    } catch (e) {
      // the next pull reports whatever mode the host is really in
    }
    modeAt = now();
    bodyClasses(m);
  }

  const small = () => !!(root.document && root.document.body && root.document.body.classList.contains('overlay'));

  // ---------------------------------------------------------------------------
  // Preferences the host needs, and the words of the platform it runs on
  // ---------------------------------------------------------------------------

  const PREF_DEFAULTS = { hideFullscreen: true, autostart: false, paused: false, clickThrough: false };

  // The stored preferences with the defaults for what is missing or not a boolean.
  function hostPrefs(stored) {
    const out = {};
    for (const k of Object.keys(PREF_DEFAULTS)) {
      out[k] = isRecord(stored) && typeof stored[k] === 'boolean' ? stored[k] : PREF_DEFAULTS[k];
    }
    return out;
  }

  function pushPrefs() {
    try {
      Promise.resolve(host().prefs(JSON.stringify(hostPrefs(extra.prefs)))).catch(() => {});
    } catch (e) {
      // the host keeps its defaults
    }
  }

  // Texts that name the desktop: the label of the autostart box and the
  // settings' footer line with the real save folder, both escaped.
  function platformWords(platform) {
    const p = isRecord(platform) ? platform : {};
    const linux = p.os === 'linux';
    const folder = typeof p.dataDir === 'string' && p.dataDir ? p.dataDir : linux ? '~/.local/share/Clackmoor' : '%APPDATA%\\Clackmoor';
    const version = typeof p.version === 'string' && p.version ? ' · v' + p.version : '';
    return {
      autostart: linux ? 'start at login' : 'start with Windows',
      footer: esc('Only counts, never which key. Save: ' + folder + version),
    };
  }

  // The fix the player needs when the host can read no keyboard in a Wayland
  // session (CMHost.platform.input), else ''.
  const XWAYLAND_ONLY =
    'Only keys and clicks in XWayland windows are counted: add yourself to the input group ' +
    '(sudo usermod -aG input $USER), then log out and in.';
  function inputNotice(platform) {
    return isRecord(platform) && platform.input === 'xwayland-only' ? XWAYLAND_ONLY : '';
  }

  let pulling = false;
  // When the last pull that brought counts was answered, on the page's own
  // steady clock (a test build may move `now`).
  let countAt = -Infinity;

  // Takes the counts and the window mode; settles once they are in (at once
  // while an earlier pull still waits for its answer).
  function pull() {
    if (pulling) return Promise.resolve();
    pulling = true;
    return Promise.resolve()
      .then(() => host().pull())
      .then((text) => {
        const r = JSON.parse(text);
        if (r.k + r.c + r.m > 0) countAt = root.performance.now();
        feed(r.k, r.c, r.m);
        if (now() - modeAt < MODE_GUARD_MS) return;
        if (typeof r.mode === 'string' && r.mode) bodyClasses(r.mode);
        if (r.mode === 'full') hook('intro');
      })
      .catch(() => {})
      .then(() => {
        pulling = false;
      });
  }

  // ---------------------------------------------------------------------------
  // Page helpers shared with the views
  // ---------------------------------------------------------------------------

  const $ = (id) => (root.document ? root.document.getElementById(id) : null);

  // Writes an element's HTML only when it differs from what it last received,
  // so an unchanged panel keeps its hover, focus and scroll position.
  function setHTML(el, html) {
    if (el && el.__html !== html) {
      el.innerHTML = html;
      el.__html = html;
    }
  }

  // Shows or hides an element, touching it only when that changes: even an
  // unchanged write makes the engine look at the page again.
  function setHidden(el, hidden) {
    if (el && el.hidden !== hidden) el.hidden = hidden;
  }

  // A progress bar of `share` (clamped to 0..1), with an extra class and title.
  function bar(share, cls, title) {
    const w = Math.max(0, Math.min(1, Number(share) || 0));
    return (
      '<span class="bar' + (cls ? ' ' + esc(cls) : '') + '"' + (title ? ' title="' + esc(title) + '"' : '') +
      '><span style="width:' + (100 * w).toFixed(1) + '%"></span></span>'
    );
  }

  // The page's own record of the save, made on first use.
  function ui() {
    if (!isRecord(extra.ui)) extra.ui = {};
    const u = extra.ui;
    if (typeof u.tab !== 'string') u.tab = 'castle';
    if (typeof u.intro !== 'boolean') u.intro = false;
    return u;
  }

  // The state as the views show it today. The rules start a new day only with
  // the first input of that day, so a save left yesterday still holds
  // yesterday's day and week: they show as an empty day (with the task the new
  // day will draw) and an empty week. The state itself is not changed.
  function dayView(st, t = now()) {
    const key = F.dayKey(t);
    const week = F.isoWeek(t);
    if (!st || !st.today || (st.today.key === key && st.week && st.week.id === week)) return st;
    const view = Object.assign({}, st);
    if (st.today.key !== key) {
      view.today = F.newDay(t);
      view.days = st.days.concat([st.today]);
      F.pickTask(view);
    }
    if (!st.week || st.week.id !== week) view.week = F.newWeek(t);
    return view;
  }

  // ---------------------------------------------------------------------------
  // Hooks. The driver calls these at fixed moments; the view scripts, loaded
  // after the driver, fill them in. An empty hook is skipped.
  // ---------------------------------------------------------------------------

  const views = {
    hud: null, //        head-up display, wave row, goal, task, chips: after each flush, every second, after actions
    panels: {}, //       panel writers by name, run in PANEL_ORDER every second and after actions
    draw: null, //       one step of the stage (battles, toasts, scene picture): with each pull; with a scene, every 100 ms while it has something to step
    resting: null, //    () → true when the stage has nothing to step: its 100 ms steps pause until it has
    restPicture: null, // the resting scene's picture: every second, right after the display's refresh, (changed) with whether the display was stale
    picture: null, //    the scene's picture now, at rest or not: once at start, with the first panels
    second: [], //       every second, before the display's refresh (a running expedition's tick)
    stale: [], //        every second: () → true when the view's part of the display moves with the clock although nothing was touched
    paint: null, //      the scene picture, (frame, anim, buildings) → 192 × 120 ImageData; filled by the scene
    fitScene: null, //   the scene box changed size
    buildTrack: null, // once at start: the tier track
    legend: null, //     once at start: the map legend
    settingsUI: [], //   once at start: the settings panel and the leaderboard's form
    showTab: null, //    once at start with the stored tab
    intro: null, //      each pull in the big window: show the introduction if never confirmed
    board: null, //      fetch the leaderboard: at start and every 5 minutes
    typed: null, //      effective actions of each flush, for a running expedition
    chipBump: null, //   a chest was found
    reset: [], //        after a reset of the game: views drop what they hold (held loot, open cards)
    tt: {}, //           tooltip card builders by key kind ('eq', 'bag' …; '*' for any other kind): (kind, id) → HTML
    clicks: [], //       click handlers tried before the action buttons (chests): (button) → true when handled
    sceneClick: () => false, // a click on the scene outside any button: (event) → true when handled (a chest)
  };

  // Panels in drawing order; names not listed here run after these.
  const PANEL_ORDER = ['castle', 'hero', 'map', 'relics', 'ach', 'ranks', 'settings', 'log', 'hints', 'exp', 'tt', 'repair'];

  function hook(name, ...args) {
    const f = views[name];
    if (typeof f === 'function') return f(...args);
    if (Array.isArray(f)) f.forEach((g) => g(...args));
    return undefined;
  }

  const hud = () => hook('hud');

  // Panels that also write outside their own section (the expedition's
  // combat log sits beside the tabs): they run even while their tab is closed.
  const PANELS_OUTSIDE = ['exp'];

  // A panel that cannot be seen is not built: in the overlay nothing of the
  // side column (tabs and log), in the big window a tab's panel while another
  // tab is open. Opening the big window or the tab builds it at once.
  function unseenPanel(n) {
    const el = $(n);
    if (!el) return false;
    if (small()) return !!el.closest('#side');
    return el.classList.contains('panel') && !PANELS_OUTSIDE.includes(n) && el.hidden;
  }

  function panels() {
    const names = Object.keys(views.panels);
    const order = PANEL_ORDER.filter((n) => names.includes(n)).concat(names.filter((n) => !PANEL_ORDER.includes(n)));
    for (const n of order) if (!unseenPanel(n)) views.panels[n]();
  }

  function draw() {
    hook('draw');
    if (repairPulse > 0) repairPulse -= 1;
  }

  // The scene's steps run every 100 ms while the stage has something to step
  // and pause while it rests; the pull's timer starts them again within 250 ms
  // of anything new (activity, a battle, a toast, the page's own pointer).
  let drawTimer = 0;
  const resting = () => hook('resting') === true;

  function sceneSteps() {
    if (!views.paint) return;
    const rest = resting();
    if (!rest && !drawTimer) drawTimer = setInterval(sceneStep, DRAW_MS);
    else if (rest && drawTimer) {
      clearInterval(drawTimer);
      drawTimer = 0;
    }
  }

  function sceneStep() {
    draw();
    sceneSteps();
  }

  // One timer takes the counts and feeds them as soon as they are in: a wake
  // of the page costs more than either piece of work while the castle rests.
  // It pulls every 250 ms while counts arrive and for the rules' quiet
  // minute after them, then once a second; the host's wake pulls at once.
  let pullTimer = 0;
  let pullAgain = false;

  const pullDelay = () => (root.performance.now() - countAt < QUIET_MS ? PULL_MS : REST_PULL_MS);

  function quarter() {
    pullTimer = 0;
    pull().then(() => {
      try {
        fed();
      } finally {
        nextPull();
      }
    });
  }

  function nextPull() {
    if (pullAgain) {
      pullAgain = false;
      quarter();
    } else {
      pullTimer = setTimeout(quarter, pullDelay());
    }
  }

  // The host's wake: a pull now. One already under way is followed at once
  // by another, as the count that woke the page may have come after its answer.
  function woken() {
    if (pulling) {
      pullAgain = true;
      return;
    }
    clearTimeout(pullTimer);
    quarter();
  }

  // The once-a-second work rides on the pull that falls due at its second
  // (every fourth while counts arrive, each one at rest), so the page wakes
  // once a second at rest, not twice. A little early counts as due, as timers drift.
  let secondAt = -Infinity;

  function fed() {
    if (flush()) hud();
    if (!views.paint) draw();
    sceneSteps();
    const t = root.performance.now();
    if (t - secondAt >= PANELS_MS - PULL_MS / 2) {
      secondAt = t;
      second();
    }
  }

  // The stamp and the clock's minute at the last refresh of the display.
  let shownStamp = -1;
  let shownMinute = -1;

  // Whether the display may show something else than at the last refresh:
  // the stamp moved, the minute turned, or a view reports that its part
  // moves with the clock (each asked every time, so each keeps its own record).
  function stale() {
    const minute = Math.floor(now() / 60000);
    let moved = stamp !== shownStamp || minute !== shownMinute;
    for (const f of views.stale) if (f()) moved = true;
    shownStamp = stamp;
    shownMinute = minute;
    return moved;
  }

  function second() {
    hook('second');
    const moved = stale();
    if (moved) {
      hud();
      panels();
    }
    hook('restPicture', moved);
  }

  // The reset button's work: a fresh game with an empty log; nothing queued
  // from the old game is shown afterwards.
  function resetGame() {
    s = fresh();
    log = [];
    anims.length = 0;
    toasts.length = 0;
    pend = { keys: 0, clicks: 0, meters: 0 };
    lastAct = -Infinity;
    repairPulse = 0;
    CMApp.held = 0;
    touch();
    hook('reset');
  }

  // ---------------------------------------------------------------------------
  // Start
  // ---------------------------------------------------------------------------

  function ready(word) {
    const h = host();
    if (h && typeof h.ready === 'function') {
      try {
        Promise.resolve(h.ready(word)).catch(() => {});
      } catch (e) {
        // the host only logs this
      }
    }
  }

  // Script errors of the page go to the host's log, a few lines a minute, so
  // a player's report shows them: the message and where it was thrown.
  const ERRORS_PER_MINUTE = 5;
  const errorsSent = { minute: -1, n: 0 };

  function whereOf(stack) {
    const m = /(\/[\w./-]+\.js):(\d+)/.exec(String(stack || ''));
    return m ? m[1] + ':' + m[2] : '';
  }

  function pageError(message, where) {
    const h = host();
    if (!h || typeof h.pageError !== 'function') return;
    const minute = Math.floor(now() / 60000);
    if (minute !== errorsSent.minute) Object.assign(errorsSent, { minute, n: 0 });
    errorsSent.n += 1;
    if (errorsSent.n > ERRORS_PER_MINUTE) return;
    try {
      Promise.resolve(h.pageError(String(message) + (where ? ' (' + where + ')' : ''))).catch(() => {});
    } catch (e) {
      // the host only logs this
    }
  }

  function watchErrors() {
    root.addEventListener('error', (e) => {
      const file = String(e.filename || '').replace(/^[a-z]+:\/\/[^/]*/i, '');
      pageError(e.message || 'error', file ? file + ':' + (e.lineno || 0) : whereOf(e.error && e.error.stack));
    });
    root.addEventListener('unhandledrejection', (e) => {
      const r = e.reason;
      pageError('unhandled rejection: ' + (r && r.message ? r.message : String(r)), whereOf(r && r.stack));
    });
  }

  function start() {
    ready('script');
    return load().then(() => {
      if (unusable) keepUnusable();
      handle(F.checkAch(s, now()), snapshot());
      // The settings panel pushes the stored preferences itself once it exists.
      if (views.settingsUI.length) hook('settingsUI');
      else pushPrefs();
      hook('buildTrack');
      hook('legend');
      hook('showTab', ui().tab);
      hud();
      panels();
      hook('picture');
      root.document.body.classList.remove('starting');
      hook('board');
      const notice = inputNotice(host() && host().platform);
      if (notice) toast('key', notice, 'lost notice', true);
      ready('shown');
      // The display is drawn after each flush that ran the rules, and with
      // the panels once a second when something changed. Without a scene,
      // battles and toasts step with the pull; a scene steps them at its own rate.
      quarter();
      root.document.addEventListener('cm-wake', woken);
      // What the player does on the page itself can change any part of the display.
      for (const type of ['click', 'change', 'input', 'keydown']) root.addEventListener(type, touch, true);
      sceneSteps();
      setInterval(saveChanged, SAVE_MS);
      setInterval(() => hook('board'), BOARD_MS);
      root.addEventListener('pagehide', () => {
        flush();
        leaving = save();
      });
    }).finally(() => {
      // Whatever failed on the way, the page is not left invisible.
      root.document.body.classList.remove('starting');
    });
  }

  const CMApp = {
    get s() {
      return s;
    },
    get log() {
      return log;
    },
    get extra() {
      return extra;
    },
    get repairPulse() {
      return repairPulse;
    },
    // The save made as the page leaves; the host waits for it before it quits.
    get leaving() {
      return leaving;
    },
    // When activity last arrived from the host (-Infinity: none since start).
    get lastAct() {
      return lastAct;
    },
    // The change stamp, and the way to move it for a change the driver does not see.
    get stamp() {
      return stamp;
    },
    touch,
    views,
    sceneSteps,
    F,
    $,
    ic,
    esc,
    attr,
    fmt,
    pct,
    bar,
    now,
    // The page's own record of the save (open tab, introduction, …).
    get ui() {
      return ui();
    },
    setHTML,
    setHidden,
    dayView,
    addLog,
    toasts,
    anims,
    save,
    hud,
    panels,
    draw,
    win,
    small,
    // The words for the host's platform (CMHost.platform unless one is given).
    platformWords: (platform = host() && host().platform) => platformWords(platform),
    // The input notice for the host's platform (CMHost.platform unless one is given).
    inputNotice: (platform = host() && host().platform) => inputNotice(platform),
    hostPrefs,
    pushPrefs,
    // Feeds the pending counts to the rules now (before quitting).
    flush,
    rich,
    tierName,
    handle,
    snapshot,
    resetGame,
    // Gold won but still held back from the display while the chest loot
    // animation counts it up.
    held: 0,
    // The last board document from the leaderboard service, for the Trophies
    // panel's shares; written by the Ranks panel.
    boardDoc: null,
    waveText,
    TILE_NAMES,
    TASK_ICONS,
    // The save envelope as the host gets it, and the player's notice when
    // saving fails or works again.
    packEnvelope,
    savingNotice,
    SAVE_LIMIT,
    // For node tests of the event texts: an empty log and empty queues.
    reset() {
      log = [];
      toasts.length = 0;
      anims.length = 0;
    },
  };

  if (!need) {
    watchErrors();
    s = fresh();
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', start);
    else setTimeout(start, 0);
  }
  return CMApp;
});

// The dungeon over the castle scene: what the dungeon picture shows of the
// run under way (or of the last run), the toggle between fortress and
// dungeon in the scene's corner, the info box with the time left or the
// outcome, and the frames drawn through the scene's own blit.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  const X = root.FortressExp || need('./assets/js/expedition.js');
  const TICK_MS = 120;

  // A member as the picture needs it: class and role only.
  const look = (m) => ({ cls: m.cls === 'hero' ? 'hero' : m.cls, role: X.roleOf(m) });

  // The dungeon picture's view record: the run under way, else the last run,
  // else null.
  function dungeonView(s, now) {
    const ex = s && s.exp;
    if (!ex) return null;
    const run = ex.run;
    if (run && X.PLACE_BY_ID[run.place]) {
      const seg = X.segDur(run);
      const elapsed = Math.max(0, now - run.t0);
      const step = Math.min(run.n - 1, Math.floor(elapsed / seg));
      return {
        place: run.place, running: true, step, segP: Math.min(1, (elapsed % seg) / seg),
        results: run.result.slice(), reached: run.result.filter((r) => r !== null).length,
        party: run.party.map((id) => X.member(s, id)).filter(Boolean).map(look),
        focus: X.focusOf(run, step), lost: false, n: run.n, run: { t0: run.t0, dur: run.dur },
      };
    }
    const last = ex.last;
    if (!last || !X.PLACE_BY_ID[last.place]) return null;
    const won = last.cleared;
    const results = [];
    for (let i = 0; i < last.n; i++) results.push(i < won ? true : i === won && !last.won ? false : null);
    return {
      place: last.place, running: false, step: Math.min(last.n - 1, won), segP: 1, results,
      reached: last.won ? last.n : won,
      party: Object.keys(last.xp || {}).map((id) => X.member(s, id)).filter(Boolean).map(look),
      focus: 0, lost: !last.won, n: last.n,
    };
  }

  const clock = (ms) => {
    const sec = Math.ceil(Math.max(0, ms) / 1000);
    return Math.floor(sec / 60) + ':' + String(sec % 60).padStart(2, '0');
  };

  // What the scene's corner shows: whether the dungeon covers the castle, the
  // toggle (null when hidden) and the info box's text.
  function switchState(s, ui, now) {
    const view = dungeonView(s, now);
    const x = ui && ui.x && typeof ui.x === 'object' ? ui.x : {};
    const shown = !!view && x.scene === 'dungeon';
    let toggle = null;
    if (shown) {
      toggle = { icon: 'tower', text: 'Fortress', title: 'Back to your fortress' };
    } else if (view && view.running) {
      toggle = { icon: 'lair', text: X.PLACE_BY_ID[view.place].name + ' ' + view.reached + '/' + view.n, title: 'Watch your party in the dungeon' };
    }
    let info = '';
    if (shown) info = view.running ? clock(view.run.t0 + view.run.dur - now) : view.lost ? '✗ ' + view.reached + '/' + view.n : '✓';
    return { view, shown, toggle, info };
  }

  // Flips the scene choice; true when it changed.
  function flip(ui) {
    if (!ui.x || typeof ui.x !== 'object') ui.x = {};
    ui.x.scene = ui.x.scene === 'dungeon' ? 'fortress' : 'dungeon';
    return true;
  }

  const api = { dungeonView, switchState, flip, TICK_MS };

  if (!need && root.CMApp) {
    const A = root.CMApp;
    const D = root.FortressArt.dungeon;
    const cam = {};
    const off = root.document.createElement('canvas');
    off.width = D.W;
    off.height = D.H;
    let img = null;
    let shown = false;

    // The dungeon canvas, the toggle and the info box, made once, right after
    // the castle's canvas so the head-up display and toasts stay above them.
    function elements() {
      let c = A.$('x-scene');
      if (c) return c;
      const scene = A.$('sceneCanvas');
      if (!scene) return null;
      scene.insertAdjacentHTML('afterend', '<canvas id="x-scene" width="' + D.W + '" height="' + D.H + '" aria-label="The dungeon" hidden></canvas>' +
        '<button type="button" id="x-toggle" hidden></button><div id="x-info" hidden></div>');
      return A.$('x-scene');
    }

    // The frame drawn as the castle is: the backing store in whole device
    // pixels of the scene box it covers, the picture enlarged without
    // smoothing, centred, black around it.
    function blit(c, pic) {
      const box = A.$('scene');
      const d = root.devicePixelRatio || 1;
      const cw = Math.max(1, Math.round(box.clientWidth * d));
      const ch = Math.max(1, Math.round(box.clientHeight * d));
      if (c.width !== cw || c.height !== ch) {
        c.width = cw;
        c.height = ch;
      }
      Object.assign(c.style, { width: cw / d + 'px', height: ch / d + 'px', left: '0px', top: '0px' });
      if (pic.data !== img.data) img.data.set(pic.data);
      off.getContext('2d').putImageData(img, 0, 0);
      const g = c.getContext('2d');
      g.imageSmoothingEnabled = false;
      const f = pic.frame;
      const k = Math.min(cw / f.w, ch / f.h);
      const x0 = Math.round((cw - f.w * k) / 2 - f.x * k);
      const y0 = Math.round((ch - f.h * k) / 2 - f.y * k);
      const x1 = x0 + Math.round(D.W * k);
      const y1 = y0 + Math.round(D.H * k);
      g.drawImage(off, x0, y0, x1 - x0, y1 - y0);
      // Black only where the picture does not reach: the letterbox.
      g.fillStyle = '#000';
      if (x0 > 0) g.fillRect(0, 0, x0, ch);
      if (x1 < cw) g.fillRect(x1, 0, cw - x1, ch);
      if (y0 > 0) g.fillRect(0, 0, cw, y0);
      if (y1 < ch) g.fillRect(0, y1, cw, ch - y1);
    }

    // A frame equal to the last one, framed alike on a canvas of the same
    // size, is not copied to the screen again: that copy is the costly part.
    let last = null;
    function frame(view) {
      const box = A.$('scene');
      const aspect = Math.max(0.5, box.clientWidth / Math.max(1, box.clientHeight));
      if (!img) img = new ImageData(D.W, D.H);
      const pic = D.drawDungeon(view, A.now(), aspect, cam, img.data);
      const c = A.$('x-scene');
      const key = [pic.frame.x, pic.frame.y, pic.frame.w, pic.frame.h, box.clientWidth, box.clientHeight, root.devicePixelRatio].join();
      if (last && last.key === key && samePixels(last.data, pic.data)) return;
      const data = last ? last.data : new Uint32Array(pic.data.length >> 2);
      data.set(new Uint32Array(pic.data.buffer, pic.data.byteOffset, pic.data.length >> 2));
      last = { key, data };
      blit(c, pic);
    }

    function samePixels(a, data) {
      const b = new Uint32Array(data.buffer, data.byteOffset, data.length >> 2);
      for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
      return true;
    }

    // The switch is kept with the display's refresh (every second and after
    // actions); only a shown dungeon ticks at its own rate.
    let ticking = 0;

    function sceneTick() {
      const c = elements();
      if (!c || !A.s) return;
      const st = switchState(A.s, A.ui, A.now());
      if (st.shown && !shown) last = null;
      shown = st.shown;
      if (shown && !ticking) ticking = setInterval(sceneTick, TICK_MS);
      else if (!shown && ticking) {
        clearInterval(ticking);
        ticking = 0;
      }
      A.setHidden(c, !st.shown);
      A.$('scene').classList.toggle('dng', st.shown);
      const tg = A.$('x-toggle');
      A.setHidden(tg, !st.toggle);
      if (st.toggle) {
        A.setHTML(tg, A.ic(st.toggle.icon) + '<span>' + A.esc(st.toggle.text) + '</span>');
        if (tg.title !== st.toggle.title) tg.title = st.toggle.title;
      }
      const info = A.$('x-info');
      A.setHidden(info, !st.shown);
      if (st.shown) {
        if (info.textContent !== st.info) info.textContent = st.info;
        if (!(A.unseen && A.unseen())) frame(st.view);
      }
    }

    function onToggle(btn) {
      if (btn.id !== 'x-toggle') return false;
      flip(A.ui);
      sceneTick();
      A.save();
      return true;
    }

    // While the dungeon covers the castle, the castle is neither painted nor
    // clickable (its chests lie under the dungeon).
    const paint = A.views.paint;
    if (typeof paint === 'function') A.views.paint = (...args) => (shown ? null : paint(...args));
    const sceneClick = A.views.sceneClick;
    A.views.sceneClick = (e) => !shown && sceneClick(e);
    A.views.clicks.push(onToggle);
    A.sceneTick = sceneTick;
    A.views.panels.dungeon = () => ticking || A.sceneTick();
    sceneTick();
    // Seen again after the host reported the window covered: a frame at once.
    root.document.addEventListener('cm-covered', () => A.sceneTick());
  }
  return api;
});

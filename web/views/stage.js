// The stage: the scene box and its canvas placed on whole device pixels, the
// battle animations played one at a time, and the toasts shown one by one.
// The scene itself fills the `paint` hook; until then the box stays empty.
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
  const { ic, rich, views } = A;

  const W = 192;
  const H = 120;
  const BATTLE_MS = 3000;
  const DAMAGE_AT = 0.85;

  // The picture's shown size and placement for a w × h CSS box at device
  // pixel ratio d: the largest whole-device-pixel picture of the scene's
  // shape, centred, with its offsets snapped to device pixels. Null for a box
  // without size.
  function fit(w, h, d) {
    d = d > 0 ? d : 1;
    if (!(w > 0 && h > 0)) return null;
    const f = Math.min(w / W, h / H);
    const cw = Math.max(1, Math.round(W * f * d));
    const ch = Math.max(1, Math.round(H * f * d));
    const snap = (x) => Math.round(x * d) / d + 0;
    return { cw, ch, css: [cw / d, ch / d], left: snap((w - cw / d) / 2), top: snap((h - ch / d) / 2) };
  }

  // Where the battle being played stands at time t: its progress, whether it
  // is over, and whether its damage (and its toast) shows yet.
  function battleAt(start, t) {
    const p = (t - start) / BATTLE_MS;
    return { p, over: p >= 1, damage: p >= DAMAGE_AT };
  }

  const STEP_MS = 100;

  const stage = {
    stillFrame: 0,
    anim: null,
    animStart: 0,
    animToasted: false,
    toastUntil: 0,
    toastOn: false,
    off: null,
    fit,
    battleAt,
    // The view's battle record for the scene, and the buildings it should show.
    sceneAnim() {
      if (!this.anim) return null;
      const a = this.anim;
      const p = (A.now() - this.animStart) / BATTLE_MS;
      return { type: 'wave', t: Math.min(1, p), won: a.won, boss: a.boss, frost: a.frost, fallen: a.fallen };
    },
    // The frame clock: one step per 100 ms of the page's life, whether the
    // steps ran or paused at rest, so everything moves as fast either way.
    get frame() {
      return Math.floor(root.performance.now() / STEP_MS);
    },
  };

  // The canvas holds the picture at its own 192 × 120 (app.html) and the
  // page's style enlarges it without smoothing (image-rendering: pixelated):
  // a backing store the size of the shown picture would cost a megabyte or
  // two more and an enlarged copy of each picture.
  function fitScene() {
    const box = A.$('scene');
    const c = A.$('sceneCanvas');
    if (!box || !c) return;
    const r = fit(box.clientWidth, box.clientHeight, root.devicePixelRatio || 1);
    if (!r) return;
    c.style.width = r.css[0] + 'px';
    c.style.height = r.css[1] + 'px';
    c.style.left = r.left + 'px';
    c.style.top = r.top + 'px';
  }

  function showToast(t) {
    const el = A.$('toast');
    if (!el) return;
    el.className = 'toast' + (t.cls ? ' ' + t.cls : '');
    A.setHTML(el, ic(t.icon) + '<span>' + rich(t.text) + '</span>');
    el.hidden = false;
    stage.toastOn = true;
    stage.toastUntil = A.now() + (t.long ? 6000 : 3000);
  }

  // A reveal (chests) may hold the toasts back while it is open.
  const revealOpen = () => !!(root.CMReveal && root.CMReveal.open === true);

  function stepToasts(t) {
    if (stage.toastOn && t >= stage.toastUntil) {
      stage.toastOn = false;
      A.$('toast').hidden = true;
    }
    if (!stage.toastOn && !stage.anim && !revealOpen() && A.toasts.length) showToast(A.toasts.shift());
  }

  function stepBattle(t) {
    if (!stage.anim && A.anims.length) {
      stage.anim = A.anims.shift();
      stage.animStart = t;
      stage.animToasted = false;
    }
    if (!stage.anim) return;
    // Its toast shows from 85 % on, or at its end when no step fell between.
    const b = battleAt(stage.animStart, t);
    if (b.damage && !stage.animToasted) {
      stage.animToasted = true;
      showToast(stage.anim);
    }
    if (b.over) stage.anim = null;
  }
  stage.stepBattle = stepBattle;

  // Nothing of the scene can be seen while the page is hidden (the window
  // is unmapped, minimised or hidden over a full-screen program) or while the
  // host reports the window fully covered by others: pictures wait, the
  // rules and saves go on.
  const covered = () => !!(root.CMHost && root.CMHost.covered === true);
  const unseen = () => !!(root.document && root.document.hidden) || covered();

  // At rest the scene shows one picture a second instead of ten: every
  // picture costs both processes several milliseconds however little moved.
  // It comes with the display's refresh of each second, so that the two
  // changes make one repaint of the window, not two. The frame clock still
  // steps every tick, so everything moves as fast, in coarser steps.
  // Activity, the page's own pointer and keys, a battle or a repair bring
  // back the full rate at once.
  const LIVELY_MS = 10000;
  // After a minute without activity or the pointer, the big window's scene
  // holds its picture too (the overlay holds from the end of the lively spell).
  const HOLD_MS = 60000;
  // The page's start counts as a wake: the big window's scene moves for its
  // first minute.
  stage.wokeAt = A.now();

  const quietFor = (t) => t - Math.max(A.lastAct, stage.wokeAt);

  function lively(t) {
    return !!stage.anim || A.repairPulse > 0 || quietFor(t) < LIVELY_MS;
  }

  // The overlay strip sits beside the player's work all day: at rest its
  // scene holds still on the last lively frame, and so does the big window
  // after its quiet minute, so a picture reaches the screen only when the
  // castle itself changes (the rules ran, the sky's phase, the season).
  function held(t) {
    return !lively(t) && (A.small() || quietFor(t) >= HOLD_MS);
  }

  const canPaint = () => !!views.paint && !unseen();

  function frameAt(t) {
    if (!held(t)) stage.stillFrame = stage.frame;
    return stage.stillFrame;
  }

  function paintNow(t) {
    const b = stage.anim ? battleAt(stage.animStart, t) : null;
    const buildings = b && !b.damage ? stage.anim.before : null;
    const img = views.paint(frameAt(t), stage.sceneAnim(), buildings);
    const c = A.$('sceneCanvas');
    if (img && c) {
      c.getContext('2d').putImageData(img, 0, 0);
      stage.painted = true;
    }
  }

  // Nothing to step: no battle playing or waiting, no toast shown or waiting,
  // and a scene at rest.
  function resting() {
    const t = A.now();
    return !stage.anim && !A.anims.length && !stage.toastOn && !A.toasts.length && !lively(t);
  }

  // One step of the stage; with a lively scene, also one picture.
  function draw() {
    const t = A.now();
    stepBattle(t);
    if (lively(t) && canPaint()) paintNow(t);
    stepToasts(t);
  }

  // The resting picture of each second; a held one only when the display
  // was stale (something changed).
  function restPicture(changed) {
    const t = A.now();
    if (lively(t) || !canPaint() || (held(t) && !changed)) return;
    paintNow(t);
  }

  // Seen again: a picture at once rather than at the next due step.
  function shown() {
    if (canPaint()) paintNow(A.now());
  }

  function clear() {
    stage.anim = null;
    stage.toastOn = false;
    const el = A.$('toast');
    if (el) el.hidden = true;
  }

  if (!need) {
    views.draw = draw;
    views.restPicture = restPicture;
    views.picture = shown;
    views.resting = resting;
    views.fitScene = fitScene;
    views.reset.push(clear);
    A.stage = stage;
    A.unseen = unseen;
    A.showToast = showToast;
    const wake = () => {
      stage.wokeAt = A.now();
      A.sceneSteps();
    };
    for (const type of ['pointerdown', 'pointermove', 'keydown', 'wheel']) {
      root.addEventListener(type, wake, { capture: true, passive: true });
    }
    root.document.addEventListener('cm-covered', shown);
    root.document.addEventListener('visibilitychange', shown);
    const box = A.$('scene');
    if (box && root.ResizeObserver) new root.ResizeObserver(fitScene).observe(box);
    root.addEventListener('resize', fitScene);
    fitScene();
  }
  return stage;
});

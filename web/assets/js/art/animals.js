// Animals of the scene: hares and deer on the meadow spots, ducks and
// skaters on the moat, and the courtyard pet. Places are world units.
(function (root) {
  'use strict';

  function art() { return root.FortressArt || require('../fortress-art.js'); }
  const hash = (a, b, c) => art().hash(a, b, c);

  // Deer come from one of four directions, 10 units away.
  const DEER_FROM = [[1, 0.3], [-1, -0.3], [0.4, 1], [-0.4, -1]];

  // Hares and deer come out only when no battle plays and no wave is close.
  function calm(view) {
    const battle = view.anim && view.anim.type === 'wave';
    const near = view.approach && view.approach.p > 0.6;
    return !battle && !near;
  }

  function hareCount(spots) {
    return spots.length ? Math.min(4, 1 + Math.floor(spots.length / 8)) : 0;
  }

  function harePlace(i, k) {
    return [0.35 * ((hash(i, k, 43) % 7) - 3), 0.35 * ((hash(i, k, 44) % 7) - 3)];
  }

  // Hare i sits at a place near its spot and hops to the next each cycle.
  function hares(spots, frame) {
    const out = [];
    for (let i = 0; i < hareCount(spots); i++) {
      const [sx, sy] = spots[hash(i, 7, 41) % spots.length];
      const P = 50 + (hash(i, 1, 42) % 40);
      const f = frame + 37 * i;
      const k = Math.floor(f / P);
      const into = f % P;
      const [ax, ay] = harePlace(i, k);
      const [bx, by] = harePlace(i, k + 1);
      const hopping = into >= P - 6;
      const q = hopping ? (into - (P - 6)) / 6 : 0;
      out.push({
        x: sx + ax + (bx - ax) * q,
        y: sy + ay + (by - ay) * q,
        z: Math.sin(q * Math.PI) * 0.8,
        right: (bx - by) - (ax - ay) >= 0,
        earsDown: hopping || Math.floor(f / 8) % 3 === 0,
      });
    }
    return out;
  }

  // The deer of this 90 s cycle, or null while none is about.
  function deer(spots, frame) {
    if (!spots.length) return null;
    const c = Math.floor(frame / 900);
    const f = frame % 900;
    if (f >= 420) return null;
    const [sx, sy] = spots[hash(c, 2, 45) % spots.length];
    const [dx, dy] = DEER_FROM[hash(c, 3, 46) % 4];
    const len = Math.hypot(dx, dy);
    const ux = -dx / len;
    const uy = -dy / len;
    let along;
    if (f < 180) along = -10 + (10 * f) / 180;
    else if (f < 240) along = 0;
    else along = (10 * (f - 240)) / 180;
    return {
      x: sx + ux * along,
      y: sy + uy * along,
      right: ux - uy >= 0,
      grazing: f >= 180 && f < 240,
      fawn: hash(c, 4, 47) % 2 === 1,
      ux,
      uy,
    };
  }

  // A point on the square ring round the castle at share s of its round:
  // the front from left to right, the right side to the back, the back from
  // right to left, the left side to the front.
  function ringPoint(half, s) {
    const d = (((s % 1) + 1) % 1) * 4;
    const a = 40 - half;
    const b = 40 + half;
    const side = Math.floor(d);
    const k = d - side;
    if (side === 0) return { x: a + (b - a) * k, y: b, side };
    if (side === 1) return { x: b, y: b - (b - a) * k, side };
    if (side === 2) return { x: b - (b - a) * k, y: a, side };
    return { x: a, y: a + (b - a) * k, side };
  }

  function onBridge(p) {
    return p.x > 40 && Math.abs(p.y - 40) < 2.3;
  }

  function skaters(half, frame) {
    const out = [];
    for (let i = 0; i < 3; i++) {
      const p = ringPoint(half, 0.007 * frame + 0.09 * i + (i === 2 ? 0.5 : 0));
      if (!onBridge(p)) out.push({ ...p, body: ['p0', 'p2', 'p3'][i] });
    }
    return out;
  }

  function ducks(half, frame) {
    const out = [];
    for (let i = 0; i < 3; i++) {
      const p = ringPoint(half, 0.004 * frame + 0.07 * i + (i === 2 ? 0.45 : 0));
      if (onBridge(p)) continue;
      out.push({ ...p, right: p.side <= 1, ripple: Math.floor(frame / 8) % 4 === i, head: i % 2 ? 'dk1' : 'dk0' });
    }
    return out;
  }

  const Animals = { DEER_FROM, calm, hareCount, hares, deer, ringPoint, skaters, ducks };

  if (typeof module === 'object' && module.exports) module.exports = Animals;
  else (root.FortressArt.parts = root.FortressArt.parts || {}).animals = Animals;
})(typeof globalThis !== 'undefined' ? globalThis : this);

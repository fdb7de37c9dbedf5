// The next tier's building site (foundations that grow with the sections
// laid, then scaffolding and a crane) and the material piles by the road.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  const FA = root.FortressArt || need('../fortress-art.js');

  const CX = 40;
  // Log pile: (y offset, base) of each log, stacked three, two, one.
  const LOGS = [[0, 0], [0.9, 0], [1.8, 0], [0.45, 0.8], [1.35, 0.8], [0.9, 1.6]];
  // Stone pile: four blocks in a square and a fifth on top.
  const BLOCKS = [[0, 0, 0], [1.4, 0, 0], [0, 1.4, 0], [1.4, 1.4, 0], [0.7, 0.7, 0.9]];
  const POLE = ['w2', 'w2', 'w2', 'w2', 'w2', 'w2', 'w1', 'w1'];

  // How far the site has come: { laid, of } or null when nothing is being built.
  function progress(view) {
    if (view.build) return { laid: 1, of: 1 };
    const site = view.site;
    if (!site || !(site.of > 0)) return null;
    return { laid: Math.max(0, Math.min(site.of, Number(site.laid) || 0)), of: site.of };
  }
  FA.siteProgress = progress;

  // Half side of the new ring: the next tier's larger ring; where the next
  // tier keeps the same rings, just beyond the moat. A ring between the two
  // walls would lie in their shadow: the outer wall hides the ground behind
  // it, the inner wall the strip before the back rings, and not one laid
  // section would show.
  function ringOf(L) {
    const N = FA.layout(Math.min(7, L.tier + 1), true);
    if (N.outer > L.outer) return Math.min(N.outer, L.row - 41);
    return L.moat ? L.moat[1] + 1.5 : L.inner + 1.5;
  }
  FA.siteRing = ringOf;

  FA.step('site', (s) => {
    const p = progress(s.view);
    if (!p) return;
    const r = ringOf(s.L);
    const h = 0.4 + (1.6 * p.laid) / p.of;
    const top = (u, v) => h - ((Math.floor(1.3 * u) + Math.floor(1.3 * v)) % 3 === 0 ? 0.3 : 0);
    const lo = CX - r;
    const course = (x, y, w, d) => s.solid({ x, y, w, d, top, mat: 'stone' });
    course(lo, lo, 2 * r, 0.9);
    course(lo, lo, 0.9, 2 * r);
    course(CX + r - 0.9, lo, 0.9, r - 2.4);
    course(CX + r - 0.9, CX + 2.4, 0.9, r - 2.4);
    course(lo, CX + r - 0.9, 2 * r + 0.9, 0.9);
    if (p.laid < p.of) return;
    for (let a = -r; a <= r + 1e-6; a += 2.5) {
      s.mark(CX + a, lo + 0.45, h, POLE);
      s.mark(lo + 0.45, CX + a, h, POLE);
      s.mark(CX + a, CX + r - 0.45, h, POLE);
    }
    const cx = CX - r + 1.5;
    const cy = CX + r - 1.5;
    for (let z = 0; z <= 11; z += s.ST) s.plot(cx, cy, z, 'w1');
    for (let u = 0; u <= 6; u += s.ST) s.plot(cx + u, cy - 0.3 * u, 11, 'w2');
    for (let z = 6; z <= 11; z += s.ST) s.plot(cx + 5.5, cy - 0.3 * 5.5, z, 'w0');
  }, { preview: true });

  FA.step('piles', (s) => {
    const n = Math.max(0, Math.min(4, Math.floor(Number(s.view.stock) || 0)));
    // Two by two behind the chest pile, south of the siege yard: clear of
    // the next ring's gate-side course, the lane, the graveyard and the field.
    for (let i = 0; i < n; i++) {
      const x = s.L.gx + 6.4 + 3.4 * (i % 2);
      const y = 52 + 3.4 * Math.floor(i / 2);
      if (i % 2 === 0) {
        for (const [dx, dy, z0] of BLOCKS) s.solid({ x: x + dx, y: y + dy, z0, w: 1.3, d: 1.3, h: 0.9, mat: 'light' });
      } else {
        for (const [dy, z0] of LOGS) s.solid({ x, y: y + dy, z0, w: 2.8, d: 0.85, h: 0.8, mat: 'wood' });
      }
    }
  });
});

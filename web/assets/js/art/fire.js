// Per-frame fires with their glow, and smoke puffs rising from chimneys and ruins.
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

  const { hash, W, H } = FA;

  FA.step('fires', (s) => {
    for (const [x, y, z, big] of s.lists.fires) {
      const f = s.frame + Math.trunc(x);
      const [px, py] = s.at(x, y, z);
      const tongues = big ? 7 : 3;
      for (let i = 0; i < tongues; i++) {
        const dx = (hash(i, Math.floor(f / 2), 3) % 5) - 2;
        const tall = 1 + (hash(i, Math.floor(f / 2), 4) % (big ? 5 : 3));
        for (let k = 0; k < tall; k++) {
          const key = k === 0 ? 'f1' : k === tall - 1 ? 'f3' : 'f2';
          s.dot(px + dx, py - k, key);
        }
      }
      s.glow(px, py, 8, 0.3);
    }
  }, { preview: true });

  FA.step('smoke', (s) => {
    for (const [x, y, z, n] of s.lists.smokes) {
      const f = s.frame + Math.trunc(x);
      const [px, py] = s.at(x, y, z);
      for (let i = 0; i < 2 * n; i++) {
        const p = (0.4 * f + (24 * i) / (2 * n)) % 24;
        const q = p / 24;
        const cx = px + 1.2 * Math.sin((f + 9 * i) / 7) + p / 5;
        const cy = py - 1 - p;
        const rad = 0.7 + 1.5 * q;
        const k = q > 0.5 ? 0.95 * (1 - q) * 2 : 0.95;
        const colour = s.colour(i % 2 ? 'sm0' : 'sm1');
        for (let yy = Math.floor(cy - 2); yy <= Math.ceil(cy + 2); yy++) {
          for (let xx = Math.floor(cx - 2); xx <= Math.ceil(cx + 2); xx++) {
            if (xx < 0 || xx >= W || yy < 0 || yy >= H) continue;
            const d = Math.hypot(xx - cx, yy - cy);
            if (d > rad) continue;
            s.tint(xx, yy, colour, d > 0.2 * rad ? 0.6 * k : k);
          }
        }
      }
    }
  });

});

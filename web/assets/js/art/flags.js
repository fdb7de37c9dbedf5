// Per-frame water glitter and waving flags.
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

  const { hash, rnd, W } = FA;

  FA.step('glitter', (s) => {
    const t = Math.floor(s.frame / 4);
    for (const i of s.lists.water) {
      if (s.f.id[i]) continue;
      if (hash(i, t, 8) % 17 === 0) s.put(i, s.colour('b3'));
    }
  });

  // Cloth colour of one flag pixel (column 1–4, row 0–2) without a banner pattern.
  const plainCloth = (row, gold) => (gold ? (row < 2 ? 'au' : 'au1') : row < 2 ? 'cl0' : 'r1');

  FA.step('flags', (s) => {
    for (const [x, y, z, gold] of s.lists.flags) {
      s.mark(x, y, z, ['w0', 'w0', 'w0', 'w0', 'w0', 'w0']);
      const [px, py] = s.at(x, y, z);
      const bx = rnd(px);
      const by = rnd(py);
      const wave = Math.floor((s.frame + x) / 4) % 2;
      for (let i = 1; i <= 4; i++) {
        const drop = i % 2 === 0 ? wave : 0;
        for (let r = 0; r < 3; r++) {
          const key = s.flagCloth ? s.flagCloth(i, r, gold) : plainCloth(r, gold);
          const dx = bx + i;
          const dy = by - 5 + r + drop;
          if (dx < 0 || dx >= W) continue;
          s.dot(dx, dy, key);
        }
      }
    }
  }, { preview: true });
});

// Placed decorations: the yard piece, the gate piece, the clearing piece and
// the banner pattern of every flag. An empty slot or an unknown id shows the
// basic look (a well in the yard from tier 2, red flags, nothing elsewhere).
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

  // Banner patterns: [upper, lower] colours for pattern columns 1–3, or a
  // function of (column, row) for the patterned ones.
  const BANNERS = {
    'b-blue': ['bnb0', 'bnb1'],
    'b-green': ['bng0', 'bng1'],
    'b-black': ['bnk0', 'bnk1'],
    'b-white': ['bnw0', 'bnw1'],
    'b-stripe': ['cl0', 'cl1'],
    'b-check': (col, row) => ((col + row) % 2 ? 'au' : 'bnb0'),
    'b-purple': (col, row) => (col === 3 && row === 0 ? 'au' : row ? 'bnp1' : 'bnp0'),
    'b-dragon': (col, row) => (col === 3 && row === 0 ? 'r2' : row ? 'au1' : 'au'),
    'c-crown': (col, row) => (col === 3 && row === 0 ? 'au' : row ? 'fk0' : 'fk1'),
  };

  // The colour of flag pixel (column i 1–4, row r 0–2).
  function flagColour(banner, i, r, gold) {
    const pattern = BANNERS[banner];
    if (!pattern) return gold ? (r < 2 ? 'au' : 'au1') : r < 2 ? 'cl0' : 'r1';
    const col = Math.min(3, Math.ceil(0.75 * i));
    const row = r === 2 || (r === 1 && i % 2 === 1) ? 1 : 0;
    return typeof pattern === 'function' ? pattern(col, row) : pattern[row];
  }

  FA.extend({
    flagCloth(i, r, gold) {
      return flagColour(this.view.deco && this.view.deco.banner, i, r, gold);
    },
  });

  // Pale plinth with a statue of marks in three shades (a, b, c).
  function statue(s, x, y, [a, b, c]) {
    s.solid({ x: x - 0.9, y: y - 0.9, w: 1.8, d: 1.8, h: 1.4, mat: 'light' });
    s.mark(x, y, 1.4, [a, a, b, b, b, c, c]);
    s.mark(x, y, 1.4, [a, a, b, b, a], 1);
    s.mark(x, y, 2.4, ['', c, c, c, c, c], -1);
  }

  function logFire(s, x, y, yule) {
    s.solid({ x: x - 1.1, y: y - 0.5, w: 2.2, d: 1, h: yule ? 1 : 0.6, mat: 'wood', snow: 0 });
    if (yule) {
      s.mark(x - 0.2, y + 0.45, 0.3, ['r2', 'r2']);
      s.mark(x + 0.6, y + 0.45, 0.6, ['gr2', 'r2']);
    }
    s.lists.fires.push([x, y + 0.2, yule ? 0.9 : 0.5, yule]);
    s.lists.lights.push([x, y, 1, yule ? 12 : 9]);
  }

  const YARD = {
    'y-well'(s, x, y) {
      if (s.tier < 2) return;
      s.solid({ x: x - 0.9, y: y - 0.9, w: 1.8, d: 1.8, h: 0.9, round: true, mat: 'stone' });
    },
    'y-dummy'(s, x, y) {
      s.mark(x, y, 0, ['w1', 'w1', 'w1', 'h1', 'h1', 'h1', 'h2', 'h2']);
      for (const side of [-1, 1]) {
        s.mark(x, y, 2.4, ['h1'], side);
        s.mark(x, y, 2.6, ['h0'], 2 * side);
      }
    },
    'y-apple'(s, x, y) {
      s.broadleaf(x, y, 2.2);
      if (s.winter) return;
      for (const [dx, dy, z] of [[-0.5, 0.3, 2.6], [0.4, 0.5, 2.2], [0.1, -0.2, 3.1], [-0.2, 0.6, 1.9]]) {
        s.mark(x + dx, y + dy, z, ['r2']);
      }
    },
    'y-fire': (s, x, y) => logFire(s, x, y, false),
    'c-yule': (s, x, y) => logFire(s, x, y, true),
    'y-maypole'(s, x, y) {
      for (let z = 0; z <= 8; z += s.ST) s.plot(x, y, z, 'w2');
      for (const dx of [-1, 0, 1]) s.mark(x, y, 7.4, ['gr2', dx ? 'fl1' : 'fl0', 'gr2'], dx);
      ['p0', 'p2', 'p3', 'cl1'].forEach((key, i) => {
        const off = 0.5 * i - 0.75;
        s.mark(x + off, y + 0.4 * Math.abs(off), 3.4, [key, key, key, key, key]);
      });
    },
    'y-fountain'(s, x, y) {
      const basin = (u, v) => (Math.hypot(u - 1.3, v - 1.3) > 0.9 ? 0.8 : 0.5);
      s.solid({ x: x - 1.3, y: y - 1.3, w: 2.6, d: 2.6, round: true, top: basin, mat: 'light' });
      if (!s.winter) {
        for (let u = -0.85; u <= 0.85; u += s.ST) {
          for (let v = -0.85; v <= 0.85; v += s.ST) if (Math.hypot(u, v) <= 0.85) s.plot(x + u, y + v, 0.55, 'b1');
        }
      }
      s.solid({ x: x - 0.25, y: y - 0.25, w: 0.5, d: 0.5, h: 1.6, mat: 'light' });
      FA.fountains(s).push([x, y, 1.7]);
    },
    'y-knight': (s, x, y) => statue(s, x, y, ['s1', 's2', 's4']),
    'y-golden'(s, x, y) {
      statue(s, x, y, ['au1', 'au', 'g2']);
      s.lists.lights.push([x, y, 2.5, 7]);
    },
    'y-bones'(s, x, y) {
      for (let i = 0; i < 12; i++) {
        const n = i % 2 ? 1 : i > 1 && i < 9 ? 4 : 3;
        s.mark(x - 3 + 0.55 * i, y + 0.6 * Math.sin(0.6 * i), 0, Array(n).fill('cl1'));
      }
      s.mark(x + 3.8, y + 0.3, 0, ['cl1', 'cl1', 'out', 'cl1']);
      s.mark(x + 3.8, y + 0.3, 0, ['cl1', 'cl1', 'cl1'], 1);
      s.mark(x + 3.8, y + 0.3, 0, ['cl1'], 2);
    },
  };

  // Gate pieces hang beside and over the gate at (x, y) with the gate's top z.
  const HOLLY = [[0, 0], [-0.5, 0.3], [-0.7, 0.8], [-0.5, 1.3], [0, 1.6], [0.5, 1.3], [0.7, 0.8], [0.5, 0.3]];
  const SHIELDS = [[37.4, 'r1', 'au'], [40, 'bnb0', 'cl1'], [42.6, 'bng0', 'au']];
  // The golden posts stand clear of the winter lanterns beside the gate.
  const GOLDEN_POSTS = [36.6, 43.4];

  const GATE = {
    'g-torch'(s, x) {
      for (const y of [37.8, 42.2]) {
        s.mark(x, y, 0, ['w0', 'w0', 'w1']);
        s.lists.fires.push([x, y, 1.7, false]);
        s.lists.lights.push([x, y, 2, 7]);
      }
    },
    'g-garland'(s, x, z) {
      for (let u = -2.4; u <= 2.4 + 1e-6; u += s.ST) {
        s.mark(x, 40 + u, z - 0.8 + 0.25 * Math.abs(u), [Math.round(3 * u) % 3 === 0 ? 'fl1' : 'gr2']);
      }
    },
    'g-shields'(s, x, z) {
      for (const [y, a, b] of SHIELDS) {
        s.mark(x, y, z - 2, [a, b, a]);
        s.mark(x, y, z - 2, [a, a], 1);
      }
    },
    'g-skulls'(s, x, z) {
      for (const y of [37.4, 38.7, 41.3, 42.6]) s.mark(x, y, z - 0.6, ['cl1', 'cl1']);
    },
    'g-golden'(s, x) {
      for (const y of GOLDEN_POSTS) s.mark(x, y, 0, ['au1', 'au', 'au', 'au', 'g2']);
      s.lists.lights.push([x, 40, 2, 5]);
    },
    'c-holly'(s, x, z) {
      HOLLY.forEach(([dy, dz], i) => s.mark(x + 0.05, 40 + dy, z - 2 + dz, [i % 3 === 1 ? 'r2' : 'gr2']));
      s.mark(x + 0.05, 40, z - 2.3, ['r2']);
    },
  };

  const CLEARING = {
    'k-hay'(s, x, y) {
      for (const [dx, dy, z0] of [[0, 1, 0], [1.5, 1, 0], [0.7, 1.2, 1]]) {
        s.solid({ x: x + dx, y: y + dy, z0, w: 1.4, d: 1.4, h: 1, mat: 'thatch' });
      }
      s.mark(x + 3.2, y + 0.4, 0, ['w0', 'w0', 'w1', 'h1', 'h2']);
      for (const side of [-1, 1]) s.mark(x + 3.2, y + 0.4, 2.2, ['w1'], side);
    },
    'k-tent'(s, x, y) {
      s.solid({ x, y, w: 2.8, d: 2.8, round: true, top: FA.roofs.cone(2.8, 2.8, 3), mat: 'cloth', side: 'plank', topPat: '', snow: 0.4 });
      s.lists.flags.push([x + 1.4, y + 1.4, 3.2, false]);
    },
    'k-statue'(s, x, y) {
      s.solid({ x: x + 0.6, y: y + 0.6, w: 1.6, d: 1.6, h: 1, mat: 'light' });
      s.mark(x + 1.4, y + 1.4, 1, ['s2', 's3', 's3', 's4']);
      s.mark(x + 1.4, y + 1.4, 2.2, ['s3'], 1);
    },
    'k-cart'(s, x, y) {
      s.solid({ x, y: y + 1, z0: 0.5, w: 2.8, d: 1.4, h: 0.8, mat: 'wood' });
      for (const dx of [0.5, 2.3]) s.mark(x + dx, y + 2.5, 0, ['w0', 'w0']);
      [['au', 0.8], ['cl0', 1.5], ['vi0', 2.2]].forEach(([key, dx]) => s.mark(x + dx, y + 1.6, 1.3, [key]));
      s.mark(x + 3.3, y + 1.7, 0, ['w1']);
    },
    'k-shrine'(s, x, y) {
      s.solid({ x: x + 1, y: y + 1, w: 0.7, d: 0.7, h: 2.4, mat: 'light' });
      s.solid({ x: x + 0.6, y: y + 0.6, w: 1.5, d: 1.5, z0: 2.4, top: FA.roofs.hip(1.5, 1.5, 1), mat: 'slate', side: 'light', sidePat: '' });
      s.mark(x + 1.4, y + 1.8, 1.6, ['au']);
      s.lists.lights.push([x + 1.4, y + 1.8, 1.6, 5]);
    },
    'k-camp'(s, x, y) {
      s.solid({ x, y, w: 2.2, d: 2.2, round: true, top: FA.roofs.cone(2.2, 2.2, 2.4), mat: 'earth' });
      s.lists.fires.push([x + 3, y + 2.4, 0.2, false]);
      for (const dx of [3.4, 4.4]) s.mark(x + dx, y + 0.4, 0, ['w0', 'w0', 'w0']);
      s.mark(x + 3.9, y + 0.4, 1, ['f1', 'f2']);
    },
  };

  const deco = (s, slot) => (s.view.deco && s.view.deco[slot]) || '';

  FA.step('yard', (s) => {
    const spot = s.lists.spots.yard;
    if (!spot) return;
    const piece = YARD[deco(s, 'yard')] || YARD['y-well'];
    piece(s, spot[0], spot[1]);
  });

  FA.step('gate', (s) => {
    const spot = s.lists.spots.gate;
    const piece = GATE[deco(s, 'gate')];
    if (spot && piece) piece(s, spot.x, spot.z);
  });

  FA.step('clearing', (s) => {
    const piece = CLEARING[deco(s, 'clearing')];
    // North of the chest pile, which stands at the road's north edge.
    if (piece) piece(s, s.L.gx + 11, 28.6);
  });

  FA.decor = { BANNERS, YARD, GATE, CLEARING, flagColour };
});

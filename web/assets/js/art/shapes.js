// Shapes built from bodies and marks, shared by the castle, the village and
// the forest: houses, windows, doors, walls, round towers, trees, posts.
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

  const { hash, roofs } = FA;

  FA.extend({
    // The roof material, or the placed roof decoration's for a decorated roof.
    roofOf(mat, decorated) {
      return decorated && this.roofMat ? this.roofMat : mat;
    },

    // Walls and a roof grown by 0.4 on every side; the gable runs along the
    // longer side unless `ridge` says 'x' or 'y'.
    house(o) {
      const z0 = o.z0 || 0;
      this.solid({ x: o.x, y: o.y, w: o.w, d: o.d, h: o.h, z0, mat: o.mat, snow: o.snow });
      const rw = o.w + 0.8;
      const rd = o.d + 0.8;
      const ridge = o.ridge || (o.w >= o.d ? 'x' : 'y');
      const shape = o.hip ? roofs.hip : ridge === 'x' ? roofs.gableX : roofs.gableY;
      this.solid({
        x: o.x - 0.4, y: o.y - 0.4, w: rw, d: rd, z0: z0 + o.h, top: shape(rw, rd, o.rh),
        mat: this.roofOf(o.roof, o.deco), side: o.mat, sidePat: '', topPat: o.topPat, snow: o.snow,
      });
    },

    // Windows as two-pixel marks just outside a face; two in three light up at dusk and night.
    windows(box, z, n, face) {
      for (let i = 0; i < n; i++) {
        const share = (i + 1) / (n + 1);
        const x = face === 'x' ? box.x + box.w + 0.05 : box.x + box.w * share;
        const y = face === 'x' ? box.y + box.d * share : box.y + box.d + 0.05;
        const lit = this.phase !== 'day' &&
          hash(Math.trunc(7 * x), Math.trunc(7 * y), face === 'x' ? i + 9 : i) % 3 !== 0;
        this.mark(x, y, z, lit ? ['g2', 'g2'] : ['out', 'out']);
        if (lit) this.lists.lights.push([x, y, z, 4]);
      }
    },

    door(x, y) {
      this.mark(x, y, 0, ['w0', 'w0', 'w0']);
      this.mark(x, y, 0, ['w0', 'w0', 'w0'], 1);
    },

    // A wall with crenellations on its viewer-side edge and an optional opening `gap` [from, to].
    wall(o) {
      const alongX = o.along === 'x';
      const th = o.th;
      const gap = o.gap;
      const top = (u, v) => {
        const a = alongX ? u : v;
        const across = alongX ? v : u;
        if (gap && a > gap[0] && a < gap[1]) return 0;
        return o.h + (across >= th - 0.6 && Math.floor(a / 1.2) % 2 === 0 ? 1.2 : 0);
      };
      this.solid({
        x: o.x, y: o.y, w: alongX ? o.len : th, d: alongX ? th : o.len, top, mat: o.mat,
      });
    },

    // A round tower with an optional crenellated rim and cone roof.
    tower(o) {
      const r = o.r;
      const top = (u, v) => {
        const dx = u - r;
        const dy = v - r;
        if (!o.cren || Math.hypot(dx, dy) < r - 0.7) return o.h;
        return Math.floor((Math.atan2(dy, dx) + 4) * r * 0.8) % 2 === 1 ? o.h + 1.1 : o.h;
      };
      this.solid({ x: o.x, y: o.y, w: 2 * r, d: 2 * r, round: true, top, mat: o.mat });
      if (o.roof) {
        const side = 2 * r + 1;
        this.solid({
          x: o.x - 0.5, y: o.y - 0.5, w: side, d: side, round: true, z0: o.h, top: roofs.cone(side, side, o.rh),
          mat: this.roofOf(o.roof, o.deco), sidePat: '',
        });
      }
    },

    pine(x, y, size, mat) {
      this.mark(x, y, 0, ['w0', 'w1']);
      const side = 0.9 * size;
      const top = (u, v) => {
        const share = Math.hypot(u - side / 2, v - side / 2) / (side / 2);
        let best = 0;
        for (let k = 0; k < 3; k++) {
          const reach = 1 - 0.24 * k;
          if (share < reach) best = Math.max(best, 1.8 * size * (0.27 * k + 0.46 * (1 - share / reach)));
        }
        return best;
      };
      this.solid({ x: x - side / 2, y: y - side / 2, w: side, d: side, z0: 0.8, round: true, top, mat, topPat: '', snow: 0.4 });
    },

    broadleaf(x, y, size) {
      if (this.winter) {
        this.bareTree(x, y, size);
        return;
      }
      this.mark(x, y, 0, ['w0', 'w1', 'w1']);
      const side = 1.15 * size;
      const top = (u, v) => {
        const r = Math.hypot(u - side / 2, v - side / 2) / (side / 2);
        return r < 1 ? 0.95 * size * Math.sqrt(1 - r * r) + 0.2 : 0;
      };
      this.solid({
        x: x - side / 2, y: y - side / 2, w: side, d: side, z0: 1.4, round: true, top, mat: 'leaf', snow: 0.25,
      });
    },

    // A broadleaf in winter: a silhouette of trunk and branches, as tall and
    // wide as its summer crown, with snow on the forks. Single-pixel lines,
    // so bare woods read as branches and not as speckle.
    bareTree(x, y, size) {
      const Z = this.Z;
      const tall = Math.max(4, Math.round((1.4 + 0.95 * size) * Z));
      const half = Math.max(1, Math.round(0.55 * size * Z));
      const fork = Math.round(0.38 * tall);
      const flip = hash(Math.round(4 * x), Math.round(4 * y), 19) % 2 ? 1 : -1;
      const cols = {};
      const put = (dx, up, key, keep) => {
        const c = cols[dx] || (cols[dx] = []);
        if (keep && c[up]) return;
        c[up] = key;
      };
      const line = (x0, y0, x1, y1, key) => {
        const n = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0));
        for (let k = 0; k <= n; k++) {
          put(Math.round(x0 + ((x1 - x0) * k) / n), Math.round(y0 + ((y1 - y0) * k) / n), key);
        }
      };
      for (let up = 0; up <= fork; up++) put(0, up, up < fork - 1 ? 'w0' : 'lf0');
      const ends = [
        [-flip * half, Math.round(0.78 * tall)],
        [flip * half, Math.round(0.7 * tall)],
        [flip, tall],
      ];
      for (const [ex, ey] of ends) {
        line(0, fork, ex, ey, 'lf0');
        // A twig from the branch's middle, outward and up.
        const mx = Math.round(ex / 2);
        const my = Math.round((fork + ey) / 2);
        line(mx, my, mx + Math.sign(ex || flip), my + 2, 'lf0');
      }
      // Snow lies on the fork and on each branch's tip.
      put(0, fork + 1, 'sn2', true);
      for (const [ex, ey] of ends) put(ex, ey + 1, 'sn2', true);
      for (const dx of Object.keys(cols)) {
        const c = cols[dx];
        const keys = [];
        for (let up = 0; up < c.length; up++) keys.push(c[up] || '');
        this.mark(x, y, 0, keys, Number(dx));
      }
      // The trunk's thin shadow on the snow.
      const sh = this.f.sh;
      if (!sh) return;
      for (let z = 0.1; z <= fork / Z; z += this.ST) {
        const gx = x + 0.75 * z;
        const gy = y + 0.1 * z;
        const px = Math.round(this.sx(gx, gy));
        const py = Math.round(this.sy(gx, gy, 0));
        if (px >= 0 && px < FA.W && py >= 0 && py < FA.H) sh[py * FA.W + px] = 1;
      }
    },

    post(x, y) {
      this.mark(x, y, 0, ['w1', 'w2']);
    },

    catapult(x, y) {
      this.solid({ x, y, w: 2.6, d: 1.6, h: 0.6, mat: 'wood' });
      for (let i = 0; i < 5; i++) this.plot(x + 0.4 + 0.35 * i, y + 0.8, 0.8 + 0.6 * i, 'w0');
      this.plot(x + 2.2, y + 0.8, 3.6, 's1');
    },
  });
});

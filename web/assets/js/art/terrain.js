// The ground (grass, moat, roads, yard, paths, field, winter snow), the
// village state the ground and the forest depend on, and the forest.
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

  const { hash, noise, W, H } = FA;
  const CX = 40;

  const WATER = new Set(['b0', 'b1', 'b2']);
  const GRID = { from: [-40, -40], to: [140, 150], step: 4.5 };
  const VILLAGE_LEVELS = ['market', 'barracks', 'wall', 'forge'];

  const level = (view, id) => {
    const b = view.buildings && view.buildings[id];
    return b ? Math.max(0, Number(b.lvl) || 0) : 0;
  };
  const look = (lvl) => (lvl >= 16 ? 3 : lvl >= 9 ? 2 : lvl >= 4 ? 1 : 0);
  FA.look = look;
  FA.level = level;

  // Houses standing, the street's length, paving and the market square.
  FA.step('villageState', (s) => {
    const L = s.L;
    const sum = VILLAGE_LEVELS.reduce((a, id) => a + level(s.view, id), 0);
    L.houses = Math.min(L.plotsHeld, 1 + Math.floor(sum / 5));
    L.streetEnd = L.houses >= 5 ? 47 : 29;
    L.pave = L.tier >= 2;
    const market = s.view.buildings && s.view.buildings.market;
    if (market && level(s.view, 'market') > 0 && market.cond !== 2 && look(market.lvl) >= 2) {
      const [mx, my] = L.slots.market;
      L.square = { x0: mx - 0.8, y0: my - 0.6, x1: mx + 11.2, y1: my + 5.6 };
    }
  });

  function onLane(L, wx, wy) {
    return Math.abs(wx - L.lane) < 1.2 && wy > CX && wy < L.street + 1;
  }
  function onStreet(L, wx, wy) {
    return Math.abs(wy - L.street) < 1.2 && wx > CX - L.streetEnd && wx < L.lane + 1;
  }
  const onRoad = (L, wx, wy) => wx > CX + L.inner - 1 && Math.abs(wy - CX) < 2.3;

  function groundKey(s, wx, wy) {
    const L = s.L;
    const fx = Math.floor(wx);
    const fy = Math.floor(wy);
    const nz = 0.75 * noise(wx, wy, 7, 2) + 0.25 * noise(wx, wy, 2.5, 12);
    const m = Math.max(Math.abs(wx - CX), Math.abs(wy - CX));
    let key = nz < 0.36 ? 'gr1' : nz > 0.64 ? 'gr3' : 'gr2';
    const h = hash(Math.floor(2 * wx), Math.floor(2 * wy), 3);
    if (h % 31 === 0) key = nz < 0.5 ? 'gr1' : 'gr3';
    if (h % 401 === 0) key = h % 2 ? 'fl0' : 'fl1';
    let water = false;
    let earth = false;
    let furrow = null;
    if (L.moat && m > L.moat[0] && m < L.moat[1]) {
      if (onRoad(L, wx, wy)) {
        const odd = Math.floor(1.5 * wx) % 2 !== 0;
        key = s.winter ? (odd ? 'sn1' : 'sn0') : odd ? 'w2' : 'w1';
      } else if (s.winter) {
        if (m < L.moat[0] + 0.7) key = 'ic0';
        else if (hash(Math.floor(1.2 * (wx + wy)), Math.floor(0.6 * (wx - wy)), 15) % 23 === 0) key = 'ic0';
        else key = nz > 0.6 ? 'ic2' : 'ic1';
      } else {
        water = true;
        if (m < L.moat[0] + 0.7) key = 'b0';
        else if (hash(Math.floor(0.8 * (wx - wy)), Math.floor(1.6 * (wx + wy)), 14) % 13 === 0) key = 'b2';
        else key = 'b1';
      }
    } else if (onRoad(L, wx, wy)) {
      earth = true;
      key = Math.abs(wy - CX) > 1.6 || hash(fx, Math.floor(2 * wy), 4) % 7 === 0 ? 'e1' : 'e2';
    } else if (m < L.yard) {
      earth = true;
      key = hash(fx, fy, 5) % 9 === 0 ? 'e1' : 'e2';
    } else if (L.square && wx >= L.square.x0 && wx <= L.square.x1 && wy >= L.square.y0 && wy <= L.square.y1) {
      const a = Math.floor(1.5 * wx);
      const b = Math.floor(1.5 * wy);
      key = (a + b) % 2 !== 0 ? 's3' : hash(a, b, 6) % 4 === 0 ? 's1' : 's2';
    } else if (onLane(L, wx, wy) || onStreet(L, wx, wy)) {
      if (L.pave) {
        key = (Math.floor(1.5 * wx) + Math.floor(1.5 * wy)) % 3 === 0 ? 's1' : 's2';
      } else {
        earth = true;
        key = hash(fx, fy, 6) % 6 === 0 ? 'e1' : 'e3';
      }
    } else if (wx >= L.field.x0 && wx <= L.field.x1 && wy >= L.field.y0 && wy <= L.field.y1) {
      const r = Math.floor(1.4 * (wx - L.field.x0)) % 3;
      furrow = r === 0;
      if (furrow) {
        earth = true;
        key = 'e1';
      } else {
        key = wy - L.field.y0 < 6 ? 'h1' : 'gr1';
      }
    }
    if (s.winter && !water) {
      if (earth && furrow === null && hash(3 * fx, Math.floor(3 * wy), 16) % 3 !== 0) key = 'sn0';
      else if (furrow !== null) key = furrow ? 'sn0' : 'gr2';
    }
    return key;
  }

  // One pass over every pixel; water pixels are listed for the glitter.
  FA.step('ground', (s) => {
    const f = s.f;
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const [wx, wy] = s.ground(x, y);
        const key = groundKey(s, wx, wy);
        const i = y * W + x;
        s.put(i, s.colour(key));
        f.zb[i] = wx + wy - 0.01;
        f.id[i] = 0;
        if (WATER.has(key)) s.lists.water.push(i);
      }
    }
  }, { preview: true });

  const inRect = (x, y, x0, y0, x1, y1) => x >= x0 && x <= x1 && y >= y0 && y <= y1;

  // Places kept clear of trees: the bigger the castle, the more forest is cleared.
  function treeFree(L, x, y) {
    const R = L.outer + (L.moat ? 7 : 4);
    if (Math.max(Math.abs(x - CX), Math.abs(y - CX)) < R) return true;
    if (inRect(x, y, 10, L.row - 2, 60, L.row + 17)) return true;
    const fd = L.field;
    if (inRect(x, y, fd.x0 - 2, fd.y0 - 2, fd.x1 + 2, fd.y1 + 2)) return true;
    if (inRect(x, y, L.gx, 27, L.gx + 16, 59)) return true;
    if (x > CX && Math.abs(y - CX) < 4) return true;
    if (Math.abs(x - L.lane) < 2 && y > CX && y < L.street + 2) return true;
    if (Math.abs(y - L.street) < 2 && x > CX - L.streetEnd - 1 && x < L.lane + 2) return true;
    if (inRect(x, y, CX - R - 21, 22, CX - R + 1, 41)) return true;
    for (const p of L.plots.slice(0, L.houses)) {
      if (inRect(x, y, p.x - 2, p.y - 2, p.x + p.w + 2, p.y + 6)) return true;
    }
    const g = L.grave;
    return inRect(x, y, g.x - 2, g.y - 2, g.x + g.w + 2, g.y + g.d + 2);
  }

  FA.step('forest', (s) => {
    s.soft = true;
    for (let gx = GRID.from[0]; gx < GRID.to[0]; gx += GRID.step) {
      for (let gy = GRID.from[1]; gy < GRID.to[1]; gy += GRID.step) {
        const h = hash(Math.trunc(10 * gx), Math.trunc(10 * gy), 9);
        if (h % 5 < 2) continue;
        const x = gx + 0.5 * (h % 7);
        const y = gy + 0.5 * (((h | 0) >> 4) % 7);
        const [sx, sy] = s.at(x, y, 0);
        if (sx < -8 || sx > 200 || sy < -4 || sy > 136 || treeFree(s.L, x, y)) continue;
        const k = ((h | 0) >> 8) % 8;
        if (k < 2) s.broadleaf(x, y, 2 + 0.4 * (h % 3));
        else s.pine(x, y, 2 + 0.5 * (h % 3), k < 5 ? 'pine' : 'fir');
      }
    }
    s.soft = false;
  });
});

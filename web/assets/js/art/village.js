// The village around the castle: the seven village buildings in their looks,
// ruins and damage, the houses, the outworks before the gate and the
// graveyard of the fallen. All of it belongs to the unmoving layer; the spots
// recorded here (traders, fountains, smith, horses, lookout, gate guards) are
// animated every frame by the people's part.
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

  const { hash, look } = FA;

  // Stall offsets from the market's corner, in the order they are set up.
  const STALLS = [[0, 0], [3.6, 0], [7.2, 0], [0, 3.2], [8.6, 3.2], [-3.2, 1.4]];
  const TRADERS = [1, 2, 3, 5];
  const SLOT_ORDER = ['barracks', 'market', 'forge', 'stable', 'tower', 'siege', 'chapel'];

  function stallCount(lvl) {
    const k = look(lvl);
    if (k === 0) return 0;
    if (k === 1) return lvl >= 6 ? 3 : 2;
    return k === 2 ? 4 : 6;
  }

  const traderCount = (lvl) => TRADERS[look(lvl)];

  function graves(grave, n) {
    const out = [];
    for (let i = 0; i < n; i++) out.push([grave.x + 1 + 1.3 * (i % 4), grave.y + 1 + 1.2 * Math.floor(i / 4)]);
    return out;
  }

  // Posts every 1 round the graveyard, leaving the second post of the east side as its gate.
  function graveFence(grave) {
    const posts = [];
    for (let u = 0; u <= grave.w + 1e-6; u += 1) posts.push([grave.x + u, grave.y], [grave.x + u, grave.y + grave.d]);
    for (let v = 1; v < grave.d - 1e-6; v += 1) {
      posts.push([grave.x, grave.y + v]);
      if (v !== 1) posts.push([grave.x + grave.w, grave.y + v]);
    }
    return posts;
  }

  // What stands before the gate at each look of the wall.
  function outworks(wall) {
    if (!wall || !(wall.lvl > 0) || wall.cond === 2) return { stakes: false, guards: false, towers: false };
    const k = look(wall.lvl);
    return { stakes: k >= 1, guards: k >= 2, towers: k >= 3 };
  }

  // What a building shows: nothing, a ruin, or its look (a damaged one smokes).
  function buildingState(b) {
    if (!b || !(Number(b.lvl) > 0)) return null;
    if (b.cond === 2) return { ruin: true };
    return { ruin: false, look: look(b.lvl), lvl: b.lvl, damaged: b.cond === 1 };
  }

  // A body whose top rises by `extra` on its rim where `odd(u, v)` holds.
  function crenellated(w, d, h, extra, rim, odd) {
    return (u, v) => {
      const onRim = u < rim || v < rim || u > w - rim || v > d - rim;
      return h + (onRim && odd(u, v) ? extra : 0);
    };
  }

  // ---------------------------------------------------------------------------
  // Village buildings; each returns its top point for smoke.
  // ---------------------------------------------------------------------------

  function tent(s, x, y) {
    s.solid({ x, y, w: 2.4, d: 2.4, top: FA.roofs.hip(2.4, 2.4, 2), mat: 'cloth', side: 'plank', topPat: '' });
  }

  function barracks(s, x, y, k) {
    if (k === 0) {
      for (let i = 0; i < 3; i++) {
        tent(s, x + 3.1 * i, y + 0.6 + 0.5 * (i % 2));
        s.mark(x + 1.2 + 3.1 * i, y + 3.1 + 0.5 * (i % 2), 0, ['w0', 'w0']);
      }
      s.lists.fires.push([x + 4.6, y + 4.6, 0, false]);
      s.lists.lights.push([x + 4.6, y + 4.6, 0, 7]);
      return [x + 4.5, y + 1.8, 2.5];
    }
    const w = k === 1 ? 9 : 10;
    const stone = k >= 2;
    const box = { x, y, w, d: 3.6 };
    s.house({ ...box, h: stone ? 3 : 2.6, mat: stone ? 'stone' : 'wood', roof: stone ? 'slate' : 'red', deco: true, rh: 2.2, ridge: 'x' });
    s.windows(box, 1.3, 3, 'y');
    s.door(x + w - 1.5, y + 3.65);
    if (k >= 2) {
      for (const dx of [1.5, 3.7]) s.mark(x + dx, y + 5, 0, ['w1', 'h1', 'h2']);
    }
    if (k === 3) {
      const top = crenellated(2.6, 2.6, 6.5, 0.9, 0.5, (u, v) => (Math.floor(1.6 * u) + Math.floor(1.6 * v)) % 2 === 1);
      s.solid({ x: x - 2.2, y: y + 0.4, w: 2.6, d: 2.6, top, mat: 'stone' });
      s.lists.flags.push([x - 0.9, y + 1.7, 7.4, false]);
    }
    return [x + w / 2, y + 1.8, 4.5];
  }

  function stall(s, i, sx, sy) {
    s.solid({ x: sx, y: sy + 1.2, w: 2.6, d: 1.2, h: 0.9, mat: 'wood' });
    s.solid({
      x: sx - 0.3, y: sy, w: 3.2, d: 2.6, z0: 2.1, top: FA.roofs.gableX(3.2, 2.6, 0.9),
      mat: i % 2 ? 'blue' : 'cloth', side: 'plank', sidePat: '',
    });
    for (const px of [sx, sx + 2.6]) s.mark(px, sy + 2.5, 0, ['w0', 'w0', 'w0', 'w0']);
    s.mark(sx + 0.8, sy + 1.8, 1, [i % 3 === 0 ? 'r2' : 'au']);
    s.mark(sx + 1.6, sy + 1.8, 1, ['p1']);
  }

  function market(s, x, y, k, lvl) {
    s.lists.spots.market = { x: x + 5, y: y + 4, n: traderCount(lvl) };
    if (k === 0) {
      s.solid({ x: x + 3, y: y + 2, w: 2.4, d: 1.3, h: 1, mat: 'wood' });
      s.mark(x + 3.6, y + 2.6, 1, ['au', 'r2']);
      s.mark(x + 4.6, y + 2.6, 1, ['p1']);
      for (const wx of [x + 3.4, x + 5]) s.mark(wx, y + 3.4, 0, ['w0', 'w0']);
      s.solid({ x: x + 5.4, y: y + 2.4, w: 1.6, d: 0.3, h: 0.5, mat: 'wood' });
    }
    STALLS.slice(0, stallCount(lvl)).forEach(([dx, dy], i) => stall(s, i, x + dx, y + dy));
    const cx = x + 5.2;
    const cy = y + 3.6;
    if (k === 2) {
      s.solid({ x: cx - 0.9, y: cy - 0.9, w: 1.8, d: 1.8, h: 0.9, round: true, mat: 'stone' });
      for (const dx of [-0.8, 0.8]) s.solid({ x: cx + dx - 0.15, y: cy - 0.15, w: 0.3, d: 0.3, h: 2.2, mat: 'wood' });
      s.solid({ x: cx - 1.2, y: cy - 0.8, w: 2.4, d: 1.6, z0: 2.2, top: FA.roofs.gableX(2.4, 1.6, 0.8), mat: s.roofOf('red', true), side: 'wood', sidePat: '' });
    } else if (k === 3) {
      s.solid({ x: cx - 1.4, y: cy - 1.4, w: 2.8, d: 2.8, h: 0.8, round: true, mat: 'light' });
      s.solid({ x: cx - 0.3, y: cy - 0.3, w: 0.6, d: 0.6, h: 1.6, mat: 'light' });
      FA.fountains(s).push([cx, cy, 1.7]);
    }
    return [x + 4, y + 1.5, 3];
  }

  function forge(s, x, y, k) {
    const flow = !!s.view.flow;
    const ember = flow ? 'f2' : 'f1';
    if (k === 0) {
      for (const [dx, dy, h] of [[0, 0.5, 2.4], [3.4, 0.5, 2.4], [0, 3.4, 1.8], [3.4, 3.4, 1.8]]) {
        s.solid({ x: x + dx, y: y + dy, w: 0.4, d: 0.4, h, mat: 'wood' });
      }
      s.solid({ x: x - 0.4, y: y + 0.1, w: 4.6, d: 4, z0: 1.8, top: (u, v) => 0.4 + 0.6 * (1 - v / 4), mat: s.roofOf('thatch', true), side: 'wood', sidePat: '' });
      s.solid({ x: x + 0.6, y: y + 1, w: 1.4, d: 1.2, h: 0.9, mat: 'stone' });
      s.plot(x + 1.3, y + 2.25, 0.6, ember);
      s.solid({ x: x + 2.2, y: y + 2.6, w: 1, d: 0.7, h: 0.7, mat: 'stone' });
      s.lists.lights.push([x + 1.3, y + 2.4, 0.6, flow ? 10 : 6]);
      s.lists.smokes.push([x + 1.3, y + 1.6, 2.6, 2]);
      s.lists.spots.smith = [x + 2.6, y + 3.6];
      return [x + 2, y + 2, 2.5];
    }
    const fw = k === 3 ? 5.5 : 4.5;
    s.house({ x, y, w: fw, d: 4, h: k === 3 ? 3 : 2.6, mat: 'stone', roof: 'slate', rh: 1.8, hip: true });
    const chimneys = k === 3 ? [[0.6, 6.5], [4.2, 6.5]] : [[3.2, 6]];
    for (const [dx, h] of chimneys) {
      s.solid({ x: x + dx, y: y + 0.4, w: 1.1, d: 1.1, h, mat: 'stone' });
      s.lists.smokes.push([x + dx + 0.55, y + 0.95, h + 0.2, flow ? 6 : 3]);
    }
    for (let u = 0.8; u <= 2.6 + 1e-6; u += s.ST) {
      for (let z = 0.3; z <= 1.6 + 1e-6; z += s.ST) s.plot(x + u, y + 4.05, z, ember);
    }
    s.solid({ x: x + 1, y: y + 4.6, w: 1.2, d: 0.8, h: 0.8, mat: 'stone' });
    if (k >= 2) {
      s.solid({ x: x + fw + 0.4, y: y + 0.6, w: 0.3, d: 2.6, h: 1.4, mat: 'wood' });
      for (let i = 0; i < 4; i++) s.mark(x + fw + 0.9, y + 0.9 + 0.6 * i, 0, ['w1', 's3', 's4', i % 2 ? 's4' : '']);
      s.solid({ x: x + fw + 0.3, y: y + 3.6, w: 1.1, d: 1.1, h: 1, round: true, mat: 'wood' });
    }
    s.lists.lights.push([x + 1.6, y + 4.2, 0.8, flow ? 12 : 7]);
    s.lists.spots.smith = [x + 2.4, y + 5.2];
    return [x + 2.2, y + 2, 4.4];
  }

  function stable(s, x, y) {
    s.house({ x, y, w: 8, d: 3.6, h: 2.2, mat: 'wood', roof: 'thatch', rh: 1.8, ridge: 'x' });
    for (let i = 0; i < 3; i++) s.mark(x + 1.5 + 2.5 * i, y + 3.65, 0, ['w0', 'w0']);
    for (let u = 0; u <= 6; u++) {
      s.post(x + 9 + u, y);
      s.post(x + 9 + u, y + 6);
    }
    for (let v = 1; v < 6; v++) s.post(x + 15, y + v);
    s.lists.spots.horses = { x: x + 9.5, y: y + 1, w: 5, d: 4, k: 2 };
    return [x + 4, y + 1.8, 4];
  }

  function tower(s, x, y) {
    for (const dx of [0, 2.4]) {
      for (const dy of [0, 2.4]) s.solid({ x: x + dx, y: y + dy, w: 0.5, d: 0.5, h: 10, mat: 'wood' });
    }
    for (const z0 of [1, 4, 7]) {
      for (let u = 0; u <= 2.9; u += s.ST) {
        s.plot(x + u, y + 2.9, z0 + 0.9 * u, 'w1');
        s.plot(x + 2.9, y + u, z0 + 0.9 * u, 'w1');
      }
    }
    const rim = (u, v) => (u < 0.5 || v < 0.5 || u > 3.4 || v > 3.4 ? 1.4 : 0.3);
    s.solid({ x: x - 0.5, y: y - 0.5, w: 3.9, d: 3.9, z0: 9, top: rim, mat: 'plank', side: 'wood' });
    for (const dx of [-0.5, 3]) {
      for (const dy of [-0.5, 3]) s.solid({ x: x + dx, y: y + dy, w: 0.4, d: 0.4, z0: 10, h: 2, mat: 'wood' });
    }
    s.solid({ x: x - 0.8, y: y - 0.8, w: 4.5, d: 4.5, z0: 12, top: FA.roofs.hip(4.5, 4.5, 2), mat: 'thatch', side: 'wood', sidePat: '' });
    s.lists.spots.lookout = [x + 1.8, y + 1.8, 10.2];
    return [x + 1.2, y + 1.2, 13];
  }

  function chapel(s, x, y) {
    const box = { x, y, w: 5, d: 3.6 };
    s.house({ ...box, h: 3, mat: 'light', roof: 'slate', rh: 2.4, ridge: 'x' });
    s.windows(box, 1.6, 2, 'y');
    s.solid({ x: x + 3.6, y: y + 2.4, w: 1.6, d: 1.6, h: 6.5, mat: 'light' });
    s.solid({ x: x + 3.4, y: y + 2.2, w: 2, d: 2, z0: 6.5, top: FA.roofs.hip(2, 2, 2.2), mat: 'slate', side: 'light', sidePat: '' });
    s.mark(x + 4.4, y + 3.2, 8.7, ['au', 'au', 'au']);
    s.plot(x + 3.9, y + 3.2, 9.9, 'au');
    s.plot(x + 4.4, y + 2.7, 9.9, 'au');
    s.door(x + 1.5, y + 3.65);
    s.lists.lights.push([x + 2, y + 3.8, 1, 6]);
    return [x + 2.5, y + 1.8, 5];
  }

  function siege(s, x, y) {
    for (let u = 0; u <= 9; u++) s.post(x + u, y);
    s.catapult(x + 0.8, y + 1.6);
    return [x + 3, y + 3, 3];
  }

  // Every fountain's spout; the market's and a placed one can both stand.
  FA.fountains = (s) => s.lists.spots.fountains || (s.lists.spots.fountains = []);

  const DRAW = { barracks, market, forge, stable, tower, siege, chapel };

  function ruin(s, x, y) {
    const top = (u, v) => 0.3 + 0.5 * (hash(Math.floor(1.5 * u), Math.floor(1.5 * v), 11) % 3);
    s.solid({ x, y, w: 6, d: 4, top, mat: 'stone' });
    s.lists.fires.push([x + 3, y + 2, 1, true]);
    s.lists.smokes.push([x + 3, y + 2, 2, 5]);
    s.lists.lights.push([x + 3, y + 2, 1, 9]);
  }

  FA.step('village', (s) => {
    const blds = s.view.buildings || {};
    for (const id of SLOT_ORDER) {
      const st = buildingState(blds[id]);
      if (!st) continue;
      const [x, y] = s.L.slots[id];
      if (st.ruin) {
        ruin(s, x, y);
        continue;
      }
      const [tx, ty, tz] = DRAW[id](s, x, y, st.look, st.lvl);
      if (st.damaged) s.lists.smokes.push([tx, ty, tz, 3]);
      else if (s.winter && (id === 'barracks' || id === 'stable')) s.lists.smokes.push([tx, ty, tz + 0.5, 2]);
    }
  });

  // ---------------------------------------------------------------------------
  // Houses, outworks and graveyard
  // ---------------------------------------------------------------------------

  FA.step('houses', (s) => {
    const L = s.L;
    const t = L.tier;
    L.plots.slice(0, L.houses).forEach((p, i) => {
      const h = hash(i, 7, 41);
      const mat = t >= 3 && h % 3 === 0 ? 'stone' : t >= 2 && h % 2 ? 'light' : 'wood';
      const roof = t >= 2 ? (h % 3 ? 'red' : 'slate') : 'thatch';
      const d = 3 + 0.4 * (h % 2);
      const box = { x: p.x, y: p.y, w: p.w, d };
      s.house({ ...box, h: 2 + 0.3 * (h % 3), mat, roof, deco: true, rh: 1.8, ridge: 'x' });
      s.windows(box, 1.1, p.w > 4.2 ? 2 : 1, 'y');
      s.door(p.x + 0.8, p.y + d + 0.05);
      if (h % 4 === 0) for (let v = 0; v <= 3; v++) s.post(p.x + p.w + 0.6, p.y + v);
      if (h % 2 && (s.winter || s.phase !== 'day')) s.lists.smokes.push([p.x + 0.7 * p.w, p.y + 1, 4.2, 2]);
      if (t >= 3 && i < 4) {
        s.solid({ x: p.x - 0.9, y: p.y + d + 1.2, w: 0.25, d: 0.25, h: 2, mat: 'wood' });
        s.lists.lights.push([p.x - 0.8, p.y + d + 1.3, 2, 5]);
      }
    });
  });

  FA.step('outworks', (s) => {
    const o = outworks((s.view.buildings || {}).wall);
    const x = s.L.wallX;
    if (o.stakes) {
      const top = (u, v) => 1.2 + 0.6 * Math.max(0, 1 - Math.max(Math.abs(u - 0.2), Math.abs(v - 0.2)) / 0.2);
      for (let i = 0; i < 7; i++) s.solid({ x: x + 1.2 + 0.9 * i, y: 37 - 0.5 * (i % 2), w: 0.4, d: 0.4, top, mat: 'wood' });
    }
    if (o.guards) {
      s.lists.spots.gateGuards = [[x + 0.8, 38.1], [x + 0.8, 41.9]];
      for (const y of [37.4, 42.4]) {
        s.solid({ x: x - 0.2, y, w: 0.7, d: 0.7, h: 1.2, mat: 'stone' });
        s.lists.fires.push([x + 0.15, y + 0.35, 1.3, false]);
        s.lists.lights.push([x + 0.15, y + 0.35, 1.3, 7]);
      }
    }
    if (o.towers) {
      const top = crenellated(2.1, 2.1, 5.5, 0.8, 0.45, (u, v) => (Math.floor(2 * u) + Math.floor(2 * v)) % 2 === 1);
      for (const y of [35.6, 42.3]) {
        s.solid({ x: x + 0.3, y, w: 2.1, d: 2.1, top, mat: 'stone' });
        s.lists.flags.push([x + 1.3, y + 1, 6.3, false]);
      }
    }
  });

  FA.step('graveyard', (s) => {
    const n = FA.graves(s.view);
    if (!n) return;
    const g = s.L.grave;
    for (const [x, y] of graveFence(g)) s.post(x, y);
    for (const [x, y] of graves(g, n)) {
      s.mark(x + 0.4, y + 0.3, 0, ['e0']);
      s.mark(x + 0.4, y + 0.3, 0, ['e0'], 1);
      s.mark(x, y, 0, ['s2', 's3', 's3']);
      s.mark(x, y, 0, ['', 's3'], -1);
      s.mark(x, y, 0, ['', 's2'], 1);
    }
  });

  FA.village = { STALLS, TRADERS, stallCount, traderCount, graves, graveFence, outworks, buildingState };
});

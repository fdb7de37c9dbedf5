// People of the scene: villagers on their errands, traders, wall guards,
// troops drilling, horses, the Champion before the gate and the chest pile by
// the road. The functions here only compute who stands where in a frame.
(function (root) {
  'use strict';

  function art() { return root.FortressArt || require('../fortress-art.js'); }
  const hash = (a, b, c) => art().hash(a, b, c);

  // Drilling figures are placed in this order, each type by its share.
  const DRILL_ORDER = ['paladin', 'knight', 'archer', 'spear', 'militia', 'catapult'];

  // Unit colours: body and head.
  const UNIT_LOOK = {
    militia: ['mil', 'skin'], spear: ['spe', 'skin'], archer: ['arc', 'skin'],
    knight: ['kni', 's4'], catapult: ['cat', 'skin'], paladin: ['pal', 'au'],
  };

  const CLOTHES = ['p0', 'p1', 'p2', 'p3'];
  const YARD_POINT = [42, 43];

  function pathLength(path) {
    let len = 0;
    for (let i = 1; i < path.length; i++) {
      len += Math.hypot(path[i][0] - path[i - 1][0], path[i][1] - path[i - 1][1]);
    }
    return len;
  }

  // Back and forth along a polyline: the point at distance s (wrapping).
  function walk(path, s) {
    const len = pathLength(path);
    if (path.length < 2 || len <= 0) return [path[0][0], path[0][1]];
    let d = ((s % (2 * len)) + 2 * len) % (2 * len);
    if (d > len) d = 2 * len - d;
    for (let i = 1; i < path.length; i++) {
      const [ax, ay] = path[i - 1];
      const [bx, by] = path[i];
      const seg = Math.hypot(bx - ax, by - ay);
      if (d <= seg || i === path.length - 1) {
        const k = seg > 0 ? Math.min(1, d / seg) : 0;
        return [ax + (bx - ax) * k, ay + (by - ay) * k];
      }
      d -= seg;
    }
    return [path[0][0], path[0][1]];
  }

  function levelSum(buildings) {
    let sum = 0;
    for (const id in buildings || {}) sum += Math.max(0, (buildings[id] && buildings[id].lvl) | 0);
    return sum;
  }

  function villagerCount(view, houses) {
    const tier = view.tier | 0;
    return Math.min(40, 3 + Math.floor(levelSum(view.buildings) / 3) + 2 * tier + 2 * houses);
  }

  // The six errands; `market` is the traders' spot or null.
  function routes(L, market) {
    const [yx, yy] = YARD_POINT;
    const fx = L.field.x0;
    const fy = L.field.y0;
    return [
      [[34, L.street], [L.lane, L.street], [L.lane, 41], [L.gx - 3, 40.5], [yx, yy]],
      [[12, L.street], [56, L.street]],
      [market ? [market.x, market.y] : [32, L.row + 4], [32, L.street]],
      [[L.lane, L.street], [fx, L.street], [fx + 4, fy + 4], [fx + 9, fy + 9]],
      [[yx, yy], [37, 40 + L.yard - 3], [40 + L.yard - 3, 39]],
      [[L.gx - 2, 39.5], [L.gx + 30, 39.4]],
    ];
  }

  function villager(i, frame, tier, paths) {
    const route = hash(i, 1, 2) % (tier >= 2 ? 6 : 5);
    const speed = 0.08 + 0.015 * (hash(i, 3, 4) % 5);
    const [x, y] = walk(paths[route], frame * speed + (hash(i, 5, 6) % 97));
    return { x: x + 0.5 * ((i % 3) - 1), y: y + 0.5 * ((i % 2) - 0.5), body: CLOTHES[i % 4] };
  }

  function traders(market, frame) {
    const out = [];
    for (let i = 0; i < market.n; i++) {
      const col = 3.6 * (i % 3);
      const row = 1.6 * Math.floor(i / 3);
      const path = [[market.x - 4 + col, market.y - 1.2 + row], [market.x - 3 + col, market.y - 0.4 + row]];
      const [x, y] = walk(path, frame * 0.02 * (i % 2) + i);
      out.push({ x, y, body: CLOTHES[(i + 1) % 4] });
    }
    return out;
  }

  function guardCount(troops) {
    if (!(troops > 0)) return 0;
    return Math.min(10, 1 + Math.floor(Math.log2(1 + troops / 4)));
  }

  // A guard's place on the round of a wall walk {z, r, inset} at share s.
  function onRound(walkway, s) {
    const c = 40 - walkway.r + walkway.inset;
    const side = 2 * (walkway.r - walkway.inset) + 0.1;
    const d = ((s % (4 * side)) + 4 * side) % (4 * side);
    if (d < side) return [c + d, c];
    if (d < 2 * side) return [c + side, c + d - side];
    if (d < 3 * side) return [c + side - (d - 2 * side), c + side];
    return [c, c + side - (d - 3 * side)];
  }

  // Wall guards: odd guards walk the outer ring when there is one.
  function guards(troops, patrol, frame) {
    const n = guardCount(troops);
    if (!patrol || n === 0) return [];
    const out = [];
    for (let i = 0; i < n; i++) {
      const w = i % 2 && patrol.outer ? patrol.outer : patrol;
      const len = 4 * (2 * (w.r - w.inset) + 0.1);
      const [x, y] = onRound(w, frame * 0.06 + (i * len) / n);
      out.push({ x, y, z: w.z });
    }
    return out;
  }

  // The drill ground: from tier 2 the courtyard below the keep, else the
  // ground beside the hall. `keepFront` is the y where the keep ends.
  function drillGround(tier, inner, keepFront) {
    if (tier < 2) return { x: 41, y: 34, cols: 6, rows: 3 };
    const y = keepFront === undefined ? 38.5 : Math.max(38.5, keepFront + 0.6);
    return { x: 40 - inner + 2.5, y, cols: 7, rows: 6 };
  }

  function drill(view, ground, frame) {
    const troops = Math.max(0, view.troops | 0);
    if (troops === 0) return [];
    const units = view.units && typeof view.units === 'object' ? view.units : { militia: troops };
    const shown = Math.min(36, troops);
    const kinds = [];
    for (const id of DRILL_ORDER) {
      const take = Math.floor(((units[id] | 0) * shown) / troops + 0.5);
      for (let j = 0; j < take && kinds.length < shown; j++) kinds.push(id);
    }
    const sway = [0, 0.5, 0, -0.5][Math.floor(frame / 8) % 4];
    return kinds.map((id, k) => ({
      x: ground.x + (k % ground.cols) + sway,
      y: ground.y + 0.9 * (Math.floor(k / ground.cols) % ground.rows),
      body: UNIT_LOOK[id][0],
      head: UNIT_LOOK[id][1],
    }));
  }

  function horses(paddock, frame) {
    const out = [];
    for (let i = 0; i < paddock.k; i++) {
      const path = [[paddock.x, paddock.y + 1.1 * i], [paddock.x + paddock.w, paddock.y + paddock.d - 0.9 * i]];
      const [x, y] = walk(path, frame * 0.03 + 3 * i);
      out.push({ x, y, key: i % 2 ? 'w1' : 'w2' });
    }
    return out;
  }

  // The Champion's stroll before the gate; `shift` moves it clear of the
  // outworks where the castle has no moat.
  function championWalk(gx, frame, shift) {
    const s = shift || 0;
    return walk([[gx + 1.5 + s, 42.2], [gx + 4.5 + s, 42.6]], frame * 0.02);
  }

  function chestEntry(c) {
    if (c && typeof c === 'object') return { r: c.r | 0, gift: !!c.gift };
    return { r: c | 0, gift: false };
  }

  // The first five chests, best in front: by rarity, gifts before plain ones.
  // Three stand along the road; the rest form a second row behind them.
  function chestPile(chests, gx) {
    const list = (chests || []).slice(0, 5).map(chestEntry);
    list.sort((a, b) => b.r - a.r || (b.gift ? 1 : 0) - (a.gift ? 1 : 0));
    return list.map((c, i) => {
      const k = i % 3;
      const back = Math.floor(i / 3);
      return { ...c, x: gx + 10 - 3.2 * k + 1.6 * back, y: 43.6 + 0.6 * k + 2.4 * back };
    });
  }

  const People = {
    UNIT_LOOK, CLOTHES, walk, pathLength, levelSum, villagerCount, routes, villager,
    traders, guardCount, onRound, guards, drillGround, drill, horses, championWalk, chestPile,
  };

  if (typeof module === 'object' && module.exports) module.exports = People;
  else (root.FortressArt.parts = root.FortressArt.parts || {}).people = People;
})(typeof globalThis !== 'undefined' ? globalThis : this);

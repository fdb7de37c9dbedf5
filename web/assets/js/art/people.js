// People of the scene, drawn anew every frame: villagers on their errands,
// traders, the smith, horses, gate and wall guards, the lookout, troops
// drilling in the yard and the Champion before the gate. The functions above
// the drawing steps only compute who stands where in a frame.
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

  const { hash } = FA;

  // Drilling figures are placed in this order, each type by its share.
  const DRILL_ORDER = ['paladin', 'knight', 'archer', 'spear', 'militia', 'catapult'];

  // Unit colours: body and head. Militia and spearmen drill in grey caps, as
  // they fight: orange coats under bare heads, packed in rows, read as fire.
  const UNIT_LOOK = {
    militia: ['mil', 's3'], spear: ['spe', 's3'], archer: ['arc', 'skin'],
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

  // The drill ground: from tier 2 the courtyard in front of the keep (the
  // keep, set back toward the far corner, ends at 40 + side/2 − 3), else the
  // ground beside the hall. In the courtyard the troops stand in three
  // ranks of eight, two pixels apart along a rank and four between ranks, so
  // a small camera shows ranks and not one blob; rows wrap beyond that.
  function drillGround(tier, inner, zoom) {
    if (tier < 2) return { x: 41, y: 34, cols: 6, rows: 3, dx: 1, dy: 0.9 };
    const z = zoom || 3;
    const keepFront = 40 + (tier >= 3 ? 8 : 7) / 2 - 3;
    return {
      x: 40 - inner + 2.5, y: Math.max(38.5, keepFront + 0.6), cols: 8, rows: 3,
      dx: Math.max(1, 2.2 / z), dy: Math.max(0.9, 4.4 / z),
    };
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
      x: ground.x + (ground.dx || 1) * (k % ground.cols) + sway,
      y: ground.y + (ground.dy || 0.9) * (Math.floor(k / ground.cols) % ground.rows),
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

  // The Champion's stroll before the gate, on the road's near side of the
  // gate guards and in front of the chest pile, which would hide it further
  // south. Where the castle has no moat the outworks stand right before the
  // gate, so it strolls a little further out.
  function championWalk(gx, frame, shift) {
    const s = shift || 0;
    return walk([[gx + 1.5 + s, 38.8], [gx + 4.5 + s, 39]], frame * 0.02);
  }

  // Rarity colours of the Champion's gear; −1 (an empty slot) shows the plain look.
  const HERO = ['he0', 'he1', 'he2', 'he3', 'he4'];
  const gear = (r, plain) => (r >= 0 && r <= 4 ? HERO[r] : plain);

  FA.extend({
    // A person: legs, body and head standing on a world point; on the ground
    // it darkens the pixel right of its feet.
    person(x, y, z, body, head) {
      this.mark(x, y, z, ['w0', body, head || 'skin']);
      if (z) return;
      const [px, py] = this.at(x, y, 0);
      this.tint(Math.round(px) + 1, py, 'shade', 0.35);
    },
  });

  function villagers(s) {
    const L = s.L;
    const paths = routes(L, s.lists.spots.market || null);
    const n = villagerCount(s.view, L.houses);
    for (let i = 0; i < n; i++) {
      const v = villager(i, s.frame, L.tier, paths);
      s.person(v.x, v.y, 0, v.body);
    }
    if (s.lists.spots.market) for (const t of traders(s.lists.spots.market, s.frame)) s.person(t.x, t.y, 0, t.body);
  }

  function workers(s) {
    const spots = s.lists.spots;
    for (const [x, y] of spots.gateGuards || []) s.person(x, y, 0, 'spe', 's4');
    if (spots.smith) {
      const up = Math.floor(s.frame / 3) % 2 === 0;
      s.mark(spots.smith[0], spots.smith[1], 0, ['w0', 'skin', up ? 's4' : '']);
    }
    if (spots.horses) {
      for (const h of horses(spots.horses, s.frame)) {
        s.mark(h.x, h.y, 0, [h.key]);
        s.mark(h.x, h.y, 0, ['', h.key], 1);
        s.mark(h.x, h.y, 0, ['', 'w0'], 2);
      }
    }
    const troops = Math.max(0, s.view.troops | 0);
    for (const g of guards(troops, s.lists.patrol, s.frame)) s.person(g.x, g.y, g.z, 'spe', 's4');
    if (spots.lookout) s.person(spots.lookout[0], spots.lookout[1], spots.lookout[2], 'arc');
    for (const f of drill(s.view, drillGround(s.L.tier, s.L.inner, s.Z), s.frame)) s.person(f.x, f.y, 0, f.body, f.head);
  }

  FA.step('people', (s) => {
    villagers(s);
    workers(s);
  });

  // The Champion's sprite on its feet at (x, y): legs, armour, face, helm,
  // a cape behind with the shield over it, the weapon in front.
  function champion(s, x, y, hero) {
    const f = s.frame;
    const armour = gear(hero.armor, 'w2');
    s.mark(x, y, 0, ['w0', armour, armour, 'skin', gear(hero.helm, 'w0')]);
    const shield = hero.shield >= 0 ? gear(hero.shield) : null;
    s.mark(x, y, 0, ['', shield || 'cape1', shield || 'cape', 'cape'], -1);
    if (hero.weapon >= 0) {
      const blade = gear(hero.weapon);
      const tip = Math.floor(f / 6) % 5 === 0 ? 'sm1' : blade;
      s.mark(x, y, 0, ['', '', 'au', blade, blade, tip], 1);
    }
    const [px, py] = s.at(x, y, 0);
    s.tint(Math.round(px) + 1, py, 'shade', 0.4);
    s.tint(Math.round(px) + 2, py, 'shade', 0.25);
    if (hero.legend) s.glow(px, py - 3, 4, 0.18 + 0.08 * Math.sin(f / 4), [255, 200, 110]);
  }

  // Where the castle has no moat the outworks stand right before the gate,
  // so the Champion strolls further out.
  const walkShift = (L) => (L.moat ? 0 : 1.5);

  FA.step('hero', (s) => {
    const hero = s.view.hero;
    if (!hero) return;
    const anim = s.view.anim;
    if (anim && anim.type === 'wave' && FA.battle.fighting(anim.t)) {
      const p = FA.battle.championAt(anim.t, s.L.gx, s.frame);
      champion(s, p.x, p.y, hero);
      return;
    }
    const [x, y] = championWalk(s.L.gx, s.frame, walkShift(s.L));
    champion(s, x, y, hero);
  });

  FA.people = {
    UNIT_LOOK, CLOTHES, walk, pathLength, levelSum, villagerCount, routes, villager,
    traders, guardCount, onRound, guards, drillGround, drill, horses, championWalk, walkShift,
  };
});

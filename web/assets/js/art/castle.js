// The castle of every tier: palisade and motte of stakes, then the stone
// castle with keep, turrets, spire, hall, stable, gatehouse, corner towers
// and the outer ring; also the relic banners, rubble, lanterns and Yule tree.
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

  const { hash, rnd } = FA;
  const CX = 40;

  const KEEP_H = [0, 0, 11, 14, 14, 15, 15, 15];
  // Houses between the two rings, as offsets from the outer ring's corner (os = its side).
  const RING_HOUSES = (os) => [[3, os - 5.5], [10, os - 5.5], [3, 3.5], [3, 12], [os - 9, 3.5]];
  // Ring towers: the four corners and the middle of the back, left and front sides.
  const RING_TOWERS = (os, o) => [
    [-1.8, -1.8], [os - 1.6, -1.8], [-1.8, os - 1.6], [os - 1.6, os - 1.6], [o - 1.8, -1.8], [-1.8, o - 1.8], [o - 1.8, os - 1.6],
  ];
  // Relic banner colours (upper, lower) by effect; anything else is a relic of several effects.
  const RELIC_COLOURS = {
    gold: ['au', 'au1'], power: ['r2', 'r0'], loot: ['h2', 'h0'], build: ['w3', 'w1'], train: ['b1', 'b0'],
    luck: ['cl1', 'vi1'], chest: ['vi0', 'vi1'], scout: ['gr3', 'gr0'], rush: ['f2', 'f1'], all: ['cl1', 'au'],
  };
  FA.RELIC_COLOURS = RELIC_COLOURS;

  const wallCond = (view) => {
    const w = view.buildings && view.buildings.wall;
    return w ? Number(w.cond) || 0 : 0;
  };

  function yule(s, x, y) {
    const sets = s.view.sets || [];
    if (!s.winter && !sets.includes('midwinter')) return;
    s.pine(x, y, 1.9, 'fir');
    s.lists.yule = { x, y, h: 0.8 + 1.9 * 1.8 * 0.9, lit: s.winter };
  }

  function lanterns(s, x) {
    if (!s.winter) return;
    for (const y of [37.4, 42.6]) {
      s.mark(x, y, 0, ['w0', 'w0', 'w0', 'g2']);
      s.lists.lights.push([x, y, 3, 5]);
    }
  }

  // Tiers 0 and 1: a ring of pointed stakes with a walkway and two gate posts.
  function stakes(s) {
    const L = s.L;
    const x0 = CX - L.inner;
    const y0 = x0;
    const side = 2 * L.inner;
    const ruin = wallCond(s.view) === 2;
    s.solid({ x: x0 + 0.4, y: y0 + 0.4, w: side - 0.4, d: 0.8, h: 2.2, mat: 'plank', side: 'wood' });
    s.solid({ x: x0 + 0.4, y: y0 + 0.4, w: 0.8, d: side - 0.4, h: 2.2, mat: 'plank', side: 'wood' });
    const lines = [
      (i) => [x0 + i, y0, 'back'], (i) => [x0, y0 + i, 'left'],
      (i) => [x0 + i, y0 + side, 'front'], (i) => [x0 + side, y0 + i, 'gate'],
    ];
    let n = 0;
    for (const line of lines) {
      for (let i = 0; i <= side + 1e-6; i += 0.9) {
        const [x, y, which] = line(i);
        if (which === 'gate' && Math.abs(y - CX) < 1.6) continue;
        if (which === 'front' && ruin && x > 37 && x < 42) continue;
        const h = 3.2 + 0.3 * (hash(rnd(5 * x), rnd(5 * y), 9) % 3);
        const top = (u, v) => h + 0.8 * Math.min(1 - Math.abs(u - 0.35) / 0.35, 1 - Math.abs(v - 0.35) / 0.35);
        s.solid({ x: x - 0.35, y: y - 0.35, w: 0.7, d: 0.7, top, mat: n % 2 ? 'plank' : 'wood', sidePat: 'boards' });
        n++;
      }
    }
    for (const y of [37.4, 41.6]) s.solid({ x: x0 + side - 0.5, y, w: 1.2, d: 1.2, h: 5.5, mat: 'wood' });
    const cond = wallCond(s.view);
    if (cond === 2) s.lists.rubble.push([CX, y0 + side + 1.5]);
    else if (cond === 1) s.lists.smokes.push([CX, y0 + side, 3, 3]);
  }

  function palisade(s) {
    const L = s.L;
    const x0 = CX - L.inner;
    const side = 2 * L.inner;
    stakes(s);
    const hall = { x: 35, y: 35.5, w: 6, d: 3.5 };
    s.house(Object.assign({ h: 2.2, mat: 'wood', roof: 'thatch', deco: true, rh: 2.2, ridge: 'x' }, hall));
    s.windows(hall, 1, 2, 'y');
    s.door(38, 39.05);
    if (s.winter) s.lists.smokes.push([36.5, 36.5, 4.4, 2]);
    for (const [x, y] of [[35.5, 41.5], [39, 42.5]]) {
      s.solid({ x, y, w: 2.4, d: 2.4, top: FA.roofs.hip(2.4, 2.4, 2), mat: 'cloth', side: 'plank', topPat: '' });
    }
    s.lists.fires.push([43, 43, 0, false]);
    s.lists.lights.push([43, 43, 0, 10]);
    s.lists.top = [38, 37.5, 4];
    s.lists.flags.push([x0 + side + 0.2, 38, 5.5, false]);
    s.lists.patrol = { z: 3.6, r: L.inner, inset: 0.6 };
    yule(s, 43.5, 36.5);
    // The yard piece before the hall and the pet east of it: the stakes on
    // the gate and front sides hide the yard's near strip.
    s.lists.spots.yard = [38.6, 40.2];
    s.lists.pen = [[41.8, 36.2], [41.9, 40.8], [36.4, 41.1]];
    s.lists.spots.gate = { x: x0 + side + 0.9, z: 5.5 };
    lanterns(s, x0 + side + 0.9);
  }

  function motte(s) {
    const L = s.L;
    const x0 = CX - L.inner;
    const side = 2 * L.inner;
    stakes(s);
    s.solid({
      x: 31.5, y: 31.5, w: 10, d: 10, round: true, mat: 'grass',
      top: (u, v) => 5 * Math.max(0, 1 - ((u - 5) ** 2 + (v - 5) ** 2) / 25),
    });
    const tower = { x: 35, y: 35, w: 3.6, d: 3.6 };
    s.house(Object.assign({ h: 6, z0: 4.4, mat: 'wood', roof: 'thatch', deco: true, rh: 2.6, hip: true }, tower));
    s.windows(tower, 8, 1, 'y');
    s.windows(tower, 8, 1, 'x');
    const hall = { x: 41.5, y: 42.5, w: 6, d: 3.5 };
    s.house(Object.assign({ h: 2.5, mat: 'wood', roof: 'thatch', deco: true, rh: 2.2, ridge: 'x' }, hall));
    s.windows(hall, 1.2, 2, 'y');
    s.door(44.5, 46.05);
    s.lists.lights.push([44, 47, 0, 6]);
    if (s.winter) s.lists.smokes.push([43, 43.5, 4.7, 2]);
    s.lists.flags.push([36.8, 36.8, 13, false]);
    s.lists.top = [36.8, 36.8, 10];
    s.lists.patrol = { z: 3.6, r: L.inner, inset: 0.6 };
    yule(s, 45, 36);
    // Between the motte and the gate, clear of the stakes' and the hall's cover.
    s.lists.spots.yard = [43, 35.8];
    s.lists.pen = [[41.8, 38.8], [43.8, 39.4], [44.8, 37.4]];
    s.lists.spots.gate = { x: x0 + side + 0.9, z: 5.5 };
    lanterns(s, x0 + side + 0.9);
  }

  // Back walls of a square (x0, y0, side): along x and along y from the far corner.
  function backWalls(s, x0, side, h, mat) {
    s.wall({ x: x0, y: x0, len: side + 1.8, along: 'x', h, th: 1.8, mat });
    s.wall({ x: x0, y: x0, len: side + 1.8, along: 'y', h, th: 1.8, mat });
  }
  function frontWalls(s, x0, side, h, mat, breach, gate) {
    s.wall({ x: x0, y: x0 + side, len: side + 1.8, along: 'x', h, th: 1.8, mat, gap: breach });
    s.wall({ x: x0 + side, y: x0, len: side + 1.8, along: 'y', h, th: 1.8, mat, gap: gate });
  }

  function keep(s, stone, gold) {
    const t = s.tier;
    const ks = t >= 3 ? 8 : 7;
    const kh = KEEP_H[t];
    const k = CX - ks / 2 - 3;
    const top = (u, v) => {
      const rim = u < 0.7 || v < 0.7 || u > ks - 0.7 || v > ks - 0.7;
      return kh + (rim && Math.floor((u + v) / 1.2) % 2 === 1 ? 1.1 : 0);
    };
    s.solid({ x: k, y: k, w: ks, d: ks, top, mat: stone });
    const box = { x: k, y: k, w: ks, d: ks };
    s.windows(box, kh - 4, 3, 'y');
    s.windows(box, kh - 4, 2, 'x');
    s.windows(box, kh - 8, 2, 'y');
    s.door(k + ks / 2, k + ks + 0.05);
    let flagZ = kh + 1;
    let topZ = kh;
    if (t >= 3) {
      for (const dx of [0, ks - 2]) {
        for (const dy of [0, ks - 2]) {
          s.tower({ x: k + dx - 0.2, y: k + dy - 0.2, r: 1.2, h: kh + 2.5, mat: stone, roof: gold ? 'gold' : 'red', deco: true, rh: 2.6 });
        }
      }
    }
    if (t >= 6) {
      const sx = k + ks / 2 - 2;
      // Wide and tall enough to change the castle's outline at a glance.
      s.tower({ x: sx - 1, y: sx - 1, r: 3, h: kh + 7, mat: stone, roof: gold ? 'gold' : 'slate', deco: true, rh: 9 });
      s.windows({ x: sx - 1, y: sx - 1, w: 6, d: 6 }, kh + 4.5, 1, 'y');
      s.windows({ x: sx - 1, y: sx - 1, w: 6, d: 6 }, kh + 4.5, 1, 'x');
      flagZ = kh + 15;
      topZ = kh + 14;
    }
    s.lists.top = [k + ks / 2, k + ks / 2, topZ];
    s.lists.flags.push([k + ks / 2, k + ks / 2, flagZ, gold]);
  }

  function gatehouse(s, x0, side, h1, stone) {
    const gx = x0 + side - 0.6;
    const block = (u, v) => h1 + 2.5 + (u > 3 - 0.7 && Math.floor(v / 1.1) % 2 === 1 ? 1 : 0);
    s.solid({ x: gx, y: 37.2, w: 3, d: 2.2, top: block, mat: stone });
    s.solid({ x: gx, y: 42.2, w: 3, d: 2.2, top: block, mat: stone });
    s.solid({ x: gx, y: 39.4, w: 3, d: 2.8, z0: h1 - 0.5, h: 2.3, mat: stone });
    const golden = s.view.deco && s.view.deco.gate === 'g-golden';
    const px = x0 + side + 2.45;
    let col = 0;
    for (let v = -0.4; v <= 2.2 + 1e-6; v += s.ST, col++) {
      let row = 0;
      for (let z = 0.2; z <= 2.7 + 1e-6; z += s.ST, row++) {
        let key = z > 2.2 ? (golden ? 'au1' : 'w0') : 'out';
        if (golden && z <= 2.2 && (col % 3 === 0 || row % 4 === 0)) key = 'au';
        s.plot(px, CX + v, z, key);
      }
    }
  }

  function stoneCastle(s) {
    const L = s.L;
    const t = s.tier;
    const gold = t === 7;
    const stone = gold ? 'light' : 'stone';
    const x0 = CX - L.inner;
    const side = 2 * L.inner;
    const h1 = t >= 3 ? 5 : 4;
    const cond = wallCond(s.view);
    const ruin = cond === 2;
    const red = gold ? 'gold' : 'red';
    backWalls(s, x0, side, h1, stone);
    keep(s, stone, gold);
    const hall = { x: x0 + 2.5, y: x0 + side - 5.5, w: 6, d: 3.5 };
    s.house(Object.assign({ h: 2.6, mat: stone, roof: t >= 3 ? 'red' : 'thatch', deco: true, rh: 2.2 }, hall));
    s.windows(hall, 1.2, 2, 'y');
    if (s.winter) s.lists.smokes.push([x0 + 4, x0 + side - 4.5, 4.8, 2]);
    if (t === 2) yule(s, 45.5, 45.5);
    else yule(s, CX + L.inner - 4, CX - L.inner + 4);
    s.lists.spots.yard = [42, 42.5];
    if (t >= 3) {
      const stable = { x: 44, y: 36, w: 4, d: 5 };
      s.house(Object.assign({ h: 2.4, mat: 'wood', roof: 'red', deco: true, rh: 2, ridge: 'y' }, stable));
      s.windows(stable, 1.2, 1, 'x');
    }
    frontWalls(s, x0, side, h1, stone, ruin ? [L.inner - 4, L.inner + 1] : null, [L.inner - 1.2, L.inner + 2.8]);
    if (ruin) s.lists.rubble.push([x0 + L.inner - 1.5, x0 + side + 2.5]);
    else if (cond === 1) s.lists.smokes.push([x0 + L.inner + 2, x0 + side + 1, h1, 3]);
    gatehouse(s, x0, side, h1, stone);
    s.lists.flags.push([x0 + side + 1, 38.3, h1 + 3.5, gold]);
    s.lists.pen = [[39, 44], [45.5, 44], [45.5, 41.8]];
    const gateX = t >= 4 ? CX + L.outer + 2.6 : x0 + side + 2.6;
    s.lists.spots.gate = { x: gateX, z: t >= 4 ? 6.5 : h1 + 2.5 };
    if (t >= 3) {
      for (const dx of [-1.5, side - 1.2]) {
        for (const dy of [-1.5, side - 1.2]) {
          s.tower({ x: x0 + dx, y: x0 + dy, r: 2.2, h: h1 + 3.5, mat: stone, roof: red, deco: true, rh: 3.5 });
          s.windows({ x: x0 + dx, y: x0 + dy, w: 4.4, d: 4.4 }, h1 + 1.5, 1, 'y');
          if (t >= 5) s.lists.flags.push([x0 + dx + 2.2, x0 + dy + 2.2, h1 + 7, gold]);
        }
      }
    }
    s.lists.patrol = { z: h1, r: L.inner, inset: 0.9 };
    if (t >= 4) outerRing(s, stone, red, ruin);
    lanterns(s, gateX);
  }

  function outerRing(s, stone, red, ruin) {
    const L = s.L;
    const o = L.outer;
    const ox = CX - o;
    const os = 2 * o;
    for (const [dx, dy] of RING_HOUSES(os)) {
      const box = { x: ox + dx, y: ox + dy, w: 4.5, d: 3 };
      s.house(Object.assign({ h: 2.2, mat: 'wood', roof: 'red', deco: true, rh: 1.8 }, box));
      s.windows(box, 1.1, 1, 'y');
    }
    backWalls(s, ox, os, 4, stone);
    frontWalls(s, ox, os, 4, stone, ruin ? [o - 6, o - 1] : null, [o - 1.2, o + 2.8]);
    const roofed = s.tier >= 5;
    for (const y of [35.9, 42.1]) {
      s.tower({ x: ox + os - 1, y, r: 2, h: 8, mat: stone, cren: true, roof: roofed ? red : null, deco: true, rh: 3 });
    }
    if (ruin) s.lists.rubble.push([ox + o - 3.5, ox + os + 2.5]);
    if (s.tier >= 5) {
      for (const [dx, dy] of RING_TOWERS(os, o)) {
        s.tower({ x: ox + dx, y: ox + dy, r: 2.6, h: 9, mat: stone, roof: red, deco: true, rh: 4 });
        s.windows({ x: ox + dx, y: ox + dy, w: 5.2, d: 5.2 }, 6.5, 1, 'y');
      }
    }
    s.lists.patrol.outer = { z: 4, r: o, inset: 0.9 };
  }

  FA.step('castle', (s) => {
    if (s.tier === 0) palisade(s);
    else if (s.tier === 1) motte(s);
    else stoneCastle(s);
  }, { preview: true });

  // One banner per relic on the wall the enemies see; the surplus is not shown.
  FA.step('banners', (s) => {
    const relics = s.view.relics || [];
    if (!relics.length) return;
    const L = s.L;
    const t = s.tier;
    const r = t >= 4 ? L.outer : L.inner;
    const th = t <= 1 ? 0.4 : 1.8;
    const top = t <= 1 ? 3 : t >= 4 ? 4 : t === 3 ? 5 : 4;
    const ruin = wallCond(s.view) === 2;
    const spacing = Math.max(0.9, (4 * r - 9) / 24);
    // Half a pixel off the face, so the wall's own sample points that round
    // onto the same pixels never hide a banner.
    const off = th + 0.05 + 0.5 / s.Z;
    const spots = [];
    for (let u = 1.2; u < 2 * r - 0.8; u += spacing) {
      const x = CX - r + u;
      if (!(ruin && Math.abs(x - 38.5) < 3.5)) spots.push([x, CX + r + off, 'y']);
    }
    for (let u = 1.2; u < 2 * r - 0.8; u += spacing) {
      const y = CX - r + u;
      if (Math.abs(y - CX) >= 3.6) spots.push([CX + r + off, y, 'x']);
    }
    relics.slice(0, spots.length).forEach((effect, i) => {
      const [x, y, face] = spots[i];
      const [upper, lower] = RELIC_COLOURS[effect] || RELIC_COLOURS.all;
      for (let a = 0; a <= 0.7 + 1e-6; a += s.ST) {
        for (let z = top - 2.4; z <= top - 0.3 + 1e-6; z += s.ST) {
          const key = z < top - 1.9 ? lower : upper;
          if (face === 'y') s.plot(x + a, y, z, key);
          else s.plot(x, y + a, z, key);
        }
      }
    });
  });

  // Rubble heaps, each with a big fire and smoke.
  FA.step('rubble', (s) => {
    for (const [x, y] of s.lists.rubble) {
      for (let i = 0; i < 6; i++) {
        const h = 0.4 + 0.3 * (hash(i, Math.trunc(x), 1) % 3);
        s.solid({ x: x - 1.5 + 1.1 * (i % 3), y: y - 0.5 + Math.floor(i / 3), w: 1, d: 1, h, mat: 'stone' });
      }
      s.lists.fires.push([x, y, 1, true]);
      s.lists.smokes.push([x, y, 2, 5]);
    }
  }, { preview: true });
});

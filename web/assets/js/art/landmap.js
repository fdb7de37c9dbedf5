// The land map of the Expedition tab: the country around the castle painted
// from value noise (sea in the west, dark mountains in the north with the
// warlock's seat glowing, forests and meadows, hills in the east, a river) and
// dashed paths from the castle to the places that are open. The ground is
// computed once per page load; only the paths are drawn again.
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

  const MAP_W = 160;
  const MAP_H = 96;
  const LAND = {
    foam: [70, 120, 176], sea: [52, 98, 156], beach: [206, 190, 140],
    peak: [150, 140, 160], rock: [92, 80, 104], mountain: [54, 44, 64],
    snow: [226, 232, 240], foothill: [176, 184, 196],
    hillLight: [138, 110, 80], hill: [116, 92, 68],
    forestLight: [44, 92, 52], forest: [36, 78, 46],
    meadowLight: [104, 160, 76], meadow: [92, 146, 68],
    river: [80, 140, 200], path: [196, 164, 110],
  };
  // The warlock's seat in the mountains and the colour its glow adds.
  const SEAT = { u: 0.5, v: 0.08, r: 0.14, add: [70, -10, 20] };

  // Lattice hash of the integer point (a, b) with seed sd, in [0, 1).
  function lattice(a, b, sd) {
    let n = (a * 374761393 + b * 668265263 + sd * 982451653) | 0;
    n = ((n ^ (n >>> 13)) * 1274126177) | 0;
    return ((n ^ (n >>> 16)) >>> 0) / 4294967296;
  }

  function noise(x, y, sd) {
    const x0 = Math.floor(x);
    const y0 = Math.floor(y);
    const fx = x - x0;
    const fy = y - y0;
    const sx = fx * fx * (3 - 2 * fx);
    const sy = fy * fy * (3 - 2 * fy);
    const a = lattice(x0, y0, sd);
    const b = lattice(x0 + 1, y0, sd);
    const c = lattice(x0, y0 + 1, sd);
    const d = lattice(x0 + 1, y0 + 1, sd);
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
  }

  const fbm = (x, y, sd) => 0.55 * noise(x, y, sd) + 0.3 * noise(2.1 * x, 2.1 * y, sd + 1) + 0.15 * noise(4.3 * x, 4.3 * y, sd + 2);

  function mountain(u, v, g) {
    const c = g > 0.72 ? LAND.peak : g > 0.55 ? LAND.rock : LAND.mountain;
    const d = Math.hypot(u - SEAT.u, 1.4 * (v - SEAT.v));
    if (d >= SEAT.r) return c;
    const k = 1 - d / SEAT.r;
    return c.map((ch, i) => Math.round(ch + k * SEAT.add[i]));
  }

  // The ground colour of pixel (x, y): the first rule that applies.
  function groundAt(x, y) {
    const u = x / MAP_W;
    const v = y / MAP_H;
    const n = fbm(x / 14, y / 14, 3);
    const g = fbm(x / 6, y / 6, 9);
    const coast = 0.1 + 0.07 * n + 0.05 * Math.sin(9 * v);
    const mount = 0.3 - 0.08 * n + 0.04 * Math.cos(11 * u);
    const east = 0.8 + 0.08 * (n - 0.5);
    if (u < coast) return g > 0.62 ? LAND.foam : LAND.sea;
    if (u < coast + 0.015) return LAND.beach;
    if (v < mount) return mountain(u, v, g);
    if (v < mount + 0.12 && g > 0.45) return g > 0.66 ? LAND.snow : LAND.foothill;
    if (u > east) return g > 0.5 ? LAND.hillLight : LAND.hill;
    if (n > 0.55) return g > 0.5 ? LAND.forestLight : LAND.forest;
    return g > 0.55 ? LAND.meadowLight : LAND.meadow;
  }

  const RIVER_STEPS = 500;

  function river(put) {
    for (let i = 0; i <= RIVER_STEPS; i++) {
      const t = i / RIVER_STEPS;
      const x = Math.round(MAP_W * (0.56 - 0.44 * t + 0.05 * Math.sin(12 * t)));
      const y = Math.round(MAP_H * (0.3 + 0.5 * t + 0.03 * Math.sin(7 * t)));
      put(x, y, LAND.river);
      put(x + 1, y, LAND.river);
    }
  }

  let ground = null;

  // The ground and the river, made once and copied for every map.
  function groundPixels() {
    if (ground) return ground;
    const pic = FA.picture(MAP_W, MAP_H);
    for (let y = 0; y < MAP_H; y++) for (let x = 0; x < MAP_W; x++) pic.set(x, y, groundAt(x, y));
    river(pic.set);
    ground = pic.data;
    return ground;
  }

  // A dashed path from a to b (pixel points), wavering a little sideways.
  function path(put, a, b) {
    const dist = Math.hypot(b.x - a.x, b.y - a.y);
    for (let k = 0; k < dist; k++) {
      if (k % 4 === 3) continue;
      const t = k / dist;
      put(Math.round(a.x + (b.x - a.x) * t + 2 * Math.sin(6 * t)), Math.round(a.y + (b.y - a.y) * t), LAND.path);
    }
  }

  const pixel = (p) => ({ x: (p.x * MAP_W) / 100, y: (p.y * MAP_H) / 100 });

  // open: the places with a path, [{ x, y }] in percent; home: the castle's
  // spot in percent.
  function landMap(open, home) {
    const pic = FA.picture(MAP_W, MAP_H);
    pic.data.set(groundPixels());
    for (const p of open) path(pic.set, pixel(home), pixel(p));
    return { width: pic.width, height: pic.height, data: pic.data };
  }

  FA.landMap = landMap;
  FA.MAP_W = MAP_W;
  FA.MAP_H = MAP_H;
  return { landMap, lattice, noise, fbm, groundAt, LAND, MAP_W, MAP_H };
});

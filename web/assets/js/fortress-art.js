// The castle scene: a 192 × 120 isometric pixel picture painted from a plain
// view record. It never reads the game state or the page, so node tools and
// tests render the same bytes as the page does.
//
// How the parts plug in. The core owns the world, the camera, the drawing
// field, the primitives, the palettes, the shading passes, the cache of the
// unmoving layer and the one drawing order (STATIC_ORDER, then FRAME_ORDER).
// A part is a file in art/ that only registers what it draws:
//   FortressArt.step(name, fn, { preview })  fn(scene) draws one named step;
//       the name must stand in STATIC_ORDER or FRAME_ORDER, and a step runs in
//       the small tier previews only with preview: true. A name nobody
//       registered is an empty slot.
//   FortressArt.extend({ house(o) { … } })  adds drawing shapes to every
//       scene, so later parts can call scene.house(…).
//   FortressArt.keyPart(fn)  fn(view) → anything the part's unmoving drawing
//       reads beyond the core's cache key (kept as JSON in the key).
// A scene (`s` below) carries the view, the layout `L`, the camera (Z, FX,
// FY, ST), the palette, the field and the lists recorded for later frames.
// Steps draw only through the primitives, and take chance only from `hash`.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})('FortressArt', function (root, need) {
  'use strict';

  const W = 192;
  const H = 120;
  const THUMB = { x: 26, y: 8, w: 140, h: 105 };
  const CX = 40; // the castle centre, both axes

  // ---------------------------------------------------------------------------
  // Tables
  // ---------------------------------------------------------------------------

  const DAY = {
    out: [34, 30, 40], shade: [24, 44, 86],
    gr0: [52, 104, 52], gr1: [76, 136, 62], gr2: [94, 152, 68], gr3: [124, 174, 82], fl0: [240, 226, 130], fl1: [236, 150, 160],
    e0: [112, 84, 58], e1: [150, 116, 80], e2: [176, 140, 100], e3: [204, 172, 128],
    s0: [74, 72, 84], s1: [108, 106, 118], s2: [144, 142, 152], s3: [178, 176, 182], s4: [214, 212, 214],
    w0: [74, 48, 34], w1: [114, 76, 50], w2: [152, 106, 68], w3: [188, 140, 92],
    h0: [140, 106, 52], h1: [184, 148, 76], h2: [222, 190, 110],
    r0: [110, 40, 42], r1: [158, 58, 54], r2: [200, 86, 66], r3: [232, 128, 92],
    k0: [52, 62, 92], k1: [72, 86, 124], k2: [100, 118, 160],
    b0: [40, 82, 140], b1: [58, 112, 176], b2: [96, 152, 212], b3: [186, 220, 244],
    au: [238, 186, 62], au1: [178, 120, 40], cl0: [206, 64, 62], cl1: [246, 240, 226], cl2: [70, 110, 200],
    g0: [120, 80, 40], g1: [236, 168, 72], g2: [255, 226, 150],
    f0: [150, 40, 30], f1: [222, 88, 40], f2: [250, 164, 60], f3: [255, 236, 164],
    sm0: [236, 240, 248], sm1: [255, 255, 255],
    skin: [240, 196, 156], p0: [226, 74, 62], p1: [246, 240, 226], p2: [70, 114, 226], p3: [246, 204, 64],
    mil: [214, 130, 60], spe: [70, 114, 226], arc: [40, 120, 70], kni: [236, 236, 244], cat: [130, 86, 52], pal: [250, 226, 150],
    he0: [158, 162, 174], he1: [90, 190, 96], he2: [80, 156, 250], he3: [182, 116, 250], he4: [252, 180, 60],
    cape: [178, 40, 52], cape1: [120, 26, 40],
    gob0: [36, 84, 40], gob1: [110, 196, 74], boss: [196, 44, 56], eye: [250, 220, 90],
    fk0: [96, 150, 220], fk1: [214, 236, 255], vi0: [132, 84, 196], vi1: [86, 52, 140],
    lf0: [58, 100, 44], lf1: [92, 140, 58], lf2: [136, 178, 76], pn0: [30, 74, 62], pn1: [44, 100, 74], pn2: [66, 128, 86],
    pi0: [52, 104, 52], pi1: [76, 136, 62], pi2: [94, 152, 68],
    hr0: [120, 92, 66], hr1: [176, 142, 102], hr2: [218, 190, 150], dr0: [100, 58, 36], dr1: [178, 104, 56], dr2: [210, 152, 96],
    dk0: [128, 104, 80], dk1: [46, 120, 76], bird: [240, 238, 230], fly: [226, 246, 120],
    sn0: [176, 194, 222], sn1: [218, 228, 242], sn2: [246, 249, 255], ic0: [104, 152, 200], ic1: [146, 190, 226], ic2: [192, 222, 246],
  };

  // Decoration colours: their night value is mixed, not tuned by hand.
  const DECO = {
    bnb0: [60, 98, 196], bnb1: [36, 62, 140], bng0: [62, 150, 82], bng1: [36, 100, 52], bnk0: [56, 54, 64], bnk1: [30, 28, 36],
    bnw0: [244, 242, 234], bnw1: [196, 192, 186], bnp0: [140, 80, 196], bnp1: [96, 50, 140],
    rb0: [44, 70, 128], rb1: [62, 100, 170], rb2: [96, 138, 206], rc0: [52, 112, 98], rc1: [76, 150, 124], rc2: [116, 186, 156],
    rp0: [84, 46, 112], rp1: [118, 66, 156], rp2: [156, 102, 196],
    pg0: [214, 140, 146], pg1: [240, 184, 186], gt0: [176, 168, 150], gt1: [226, 220, 204], dg0: [124, 82, 48], dg1: [168, 120, 72],
    ct0: [208, 120, 52], ct1: [236, 170, 96], pc0: [36, 110, 170], pc1: [52, 160, 120], pc2: [200, 180, 70],
    un0: [250, 248, 255], un1: [236, 140, 200], drg0: [62, 140, 70], drg1: [120, 196, 90], gb0: [176, 112, 60], gb1: [250, 246, 236],
  };
  const DECO_NIGHT_TOWARD = [20, 24, 48];

  // Fire, lit windows and eyes shine unchanged at dusk and night.
  const SHINING = ['g0', 'g1', 'g2', 'f0', 'f1', 'f2', 'f3', 'eye', 'boss', 'fly'];

  // Hand-tuned night colours: far darker than day and shifted toward blue.
  const NIGHT = {
    out: [10, 10, 20], shade: [4, 6, 18],
    gr0: [16, 36, 38], gr1: [22, 44, 44], gr2: [26, 48, 50], gr3: [36, 58, 54], fl0: [76, 81, 73], fl1: [75, 56, 85],
    e0: [38, 34, 42], e1: [49, 44, 52], e2: [57, 52, 60], e3: [65, 63, 72],
    s0: [30, 32, 52], s1: [44, 48, 70], s2: [60, 64, 86], s3: [74, 78, 102], s4: [90, 94, 118],
    w0: [26, 22, 32], w1: [38, 31, 39], w2: [50, 41, 47], w3: [60, 52, 57],
    h0: [46, 41, 40], h1: [59, 55, 50], h2: [71, 69, 64],
    r0: [37, 19, 36], r1: [51, 25, 41], r2: [64, 34, 46], r3: [74, 48, 57],
    k0: [20, 26, 57], k1: [26, 34, 70], k2: [34, 45, 85],
    b0: [16, 33, 77], b1: [22, 36, 72], b2: [33, 56, 107], b3: [60, 79, 120],
    au: [150, 120, 60], au1: [57, 46, 35], cl0: [66, 27, 44], cl1: [78, 85, 113], cl2: [25, 42, 102],
    sm0: [75, 85, 122], sm1: [132, 138, 164],
    skin: [130, 110, 110], p0: [72, 30, 44], p1: [78, 85, 113], p2: [25, 44, 113], p3: [78, 73, 45],
    mil: [68, 49, 43], spe: [25, 44, 113], arc: [16, 46, 47], kni: [75, 84, 120], cat: [43, 34, 40], pal: [79, 81, 81],
    he0: [51, 59, 91], he1: [31, 69, 58], he2: [28, 57, 123], he3: [59, 44, 123], he4: [80, 65, 43],
    cape: [57, 19, 40], cape1: [40, 15, 35],
    gob0: [15, 34, 35], gob1: [37, 71, 49], fk0: [33, 56, 110], fk1: [68, 84, 125], vi0: [44, 34, 100], vi1: [30, 23, 77],
    lf0: [21, 39, 36], lf1: [32, 52, 42], lf2: [45, 65, 50], pn0: [13, 30, 44], pn1: [17, 39, 49], pn2: [24, 48, 54],
    pi0: [16, 36, 38], pi1: [22, 44, 44], pi2: [26, 48, 50],
    hr0: [40, 36, 46], hr1: [57, 53, 61], hr2: [69, 69, 81], dr0: [34, 25, 33], dr1: [57, 40, 42], dr2: [67, 56, 58],
    dk0: [42, 40, 52], dk1: [18, 46, 50], bird: [96, 100, 120],
    sn0: [57, 70, 111], sn1: [69, 81, 120], sn2: [78, 88, 125], ic0: [35, 56, 102], ic1: [48, 69, 113], ic2: [62, 79, 121],
  };

  // Winter by day keeps clear value steps: the snow lying on tops is the
  // brightest thing in the picture, the trodden snow of the ground a step
  // below it and quieter, stone a step darker than in summer.
  const WINTER_DAY = {
    gr0: [150, 168, 200], gr1: [202, 213, 232], gr2: [214, 224, 240], gr3: [226, 234, 247],
    s0: [62, 62, 78], s1: [92, 92, 110], s2: [126, 126, 142],
    lf0: [84, 66, 58], lf1: [112, 90, 76], lf2: [140, 116, 98],
    pi0: [28, 66, 58], pi1: [40, 88, 68], pi2: [58, 114, 80],
    hr0: [170, 178, 196], hr1: [220, 226, 236], hr2: [248, 250, 254],
  };
  const WINTER_NIGHT = {
    gr0: [44, 54, 84], gr1: [60, 72, 104], gr2: [70, 84, 116], gr3: [82, 98, 132],
    lf0: [30, 28, 34], lf1: [40, 36, 42], lf2: [52, 48, 54],
    pi0: [12, 24, 32], pi1: [16, 34, 40], pi2: [22, 44, 50],
    hr0: [62, 70, 94], hr1: [80, 90, 114], hr2: [98, 108, 132],
  };
  const DUSK_TINT = [1.1, 0.92, 0.88];
  // A winter dusk is cold: blue shadows, the last light pink on the snow
  // lying on tops, the lit windows warm against both.
  const WINTER_DUSK_TINT = [0.98, 0.95, 1.08];
  const WINTER_DUSK_DAY = 0.62;
  const WINTER_DUSK_GLOW = { sn2: [255, 222, 214], sn1: [236, 214, 222] };

  // Material → [dark side (+x), medium side (+y), lit top, joint, top pattern].
  const MATERIALS = {
    stone: ['s1', 's2', 's3', 's0', 'masonry'],
    light: ['s2', 's3', 's4', 's1', 'masonry'],
    wood: ['w1', 'w2', 'w3', 'w0', 'boards'],
    plank: ['w0', 'w1', 'w2', 'w0', ''],
    thatch: ['h0', 'h1', 'h2', 'h0', 'thatch'],
    red: ['r0', 'r1', 'r2', 'r0', 'tiles'],
    slate: ['k0', 'k1', 'k2', 'k0', 'tiles'],
    // Gold keeps its pale light for the gilded gate: a roof in pale light
    // reads as flat yellow, so the lit slopes take the gold itself.
    gold: ['au1', 'au', 'au', 'h0', 'tiles'],
    earth: ['e0', 'e1', 'e2', 'e0', ''],
    grass: ['gr0', 'gr1', 'gr3', 'gr0', ''],
    pine: ['pi0', 'pi1', 'pi2', 'pi0', ''],
    fir: ['pn0', 'pn1', 'pn2', 'pn0', ''],
    leaf: ['lf0', 'lf1', 'lf2', 'lf0', 'leaves'],
    cloth: ['cl0', 'cl0', 'cl1', 'cl0', 'stripes'],
    blue: ['cl2', 'cl2', 'cl1', 'cl2', 'stripes'],
    roofblue: ['rb0', 'rb1', 'rb2', 'rb0', 'tiles'],
    copper: ['rc0', 'rc1', 'rc2', 'rc0', 'tiles'],
    purple: ['rp0', 'rp1', 'rp2', 'rp0', 'tiles'],
  };
  // Side patterns mark faces for the surface pass: masonry 1, boards 2.
  const SIDE_KIND = { masonry: 1, boards: 2 };
  const TAG_X = 4;
  const TAG_LOW = 8;
  const TAG_EDGE = 16;

  // Tier layout: inner wall half side, keep height for framing, house plots held.
  const INNER = [7, 10, 12, 15, 15, 15, 15, 15];
  const KEEP_FRAME = [12, 18, 18, 22, 22, 22, 30, 30];
  const PLOTS_HELD = [2, 5, 8, 12, 12, 12, 12, 12];
  // House plots as (x offset from the centre, y offset from the village row, width), in growing order.
  const PLOTS = [
    [-9, 9.5, 4], [-16, 9.5, 4.5], [-2, 9.5, 4], [-23, 9.5, 4], [-37, 0.5, 5], [-30, 9.5, 4.5],
    [-37, 9.5, 4.5], [-44, 0.5, 4.5], [-12, 15.5, 4], [-19, 15.5, 4.5], [-44, 9.5, 4], [-26, 15.5, 4],
  ];
  // Tier from which the camera frames each village building's slot.
  const SLOT_FRAMED = { barracks: 0, market: 0, forge: 0, tower: 0, stable: 1, siege: 2, chapel: 3 };

  // The one drawing order. The unmoving layer runs STATIC_ORDER (the shadow
  // mask opens after the ground; marks wait until every body stands), then the
  // shading passes; every frame runs FRAME_ORDER on a copy of that layer.
  const STATIC_ORDER = [
    'villageState', 'ground',
    'forest', 'castle', 'yard', 'gate', 'banners',
    'village', 'houses', 'outworks', 'graveyard', 'clearing',
    'site', 'piles', 'rubble',
  ];
  const AFTER_PASSES = ['meadow'];
  const FRAME_ORDER = [
    'glitter', 'flags', 'blood', 'people', 'animals', 'pet', 'spray', 'chests', 'battle', 'hero',
    'fires', 'smoke', 'yule', 'snow', 'sparks', 'clouds',
  ];
  const KNOWN_STEPS = new Set([].concat(STATIC_ORDER, AFTER_PASSES, FRAME_ORDER));

  // Shadow strength on the ground and light glow strength, by phase.
  const SHADOW_K = { day: 0.4, dusk: 0.34, night: 0.24 };
  const GLOW_K = { dusk: 0.25, night: 0.4 };
  const GLOW_COLOUR = [255, 180, 90];

  // ---------------------------------------------------------------------------
  // Numbers
  // ---------------------------------------------------------------------------

  // The scene's only source of chance: an unsigned 32-bit hash of three integers.
  function hash(a, b, c) {
    let h = (Math.imul(a | 0, 374761393) + Math.imul(b | 0, 668265263) + Math.imul(c | 0, 2147483647)) >>> 0;
    h = Math.imul(h ^ (h >>> 13), 1274126177) >>> 0;
    return (h ^ (h >>> 16)) >>> 0;
  }

  // Smooth value noise in 0..1 on a grid of spacing sp.
  function noise(x, y, sp, seed) {
    const fx = x / sp;
    const fy = y / sp;
    const gx = Math.floor(fx);
    const gy = Math.floor(fy);
    const tx = fx - gx;
    const ty = fy - gy;
    const wx = tx * tx * (3 - 2 * tx);
    const wy = ty * ty * (3 - 2 * ty);
    const c00 = (hash(gx, gy, seed) % 1000) / 1000;
    const c10 = (hash(gx + 1, gy, seed) % 1000) / 1000;
    const c01 = (hash(gx, gy + 1, seed) % 1000) / 1000;
    const c11 = (hash(gx + 1, gy + 1, seed) % 1000) / 1000;
    const top = c00 + (c10 - c00) * wx;
    const bottom = c01 + (c11 - c01) * wx;
    return top + (bottom - top) * wy;
  }

  const rnd = (v) => Math.floor(v + 0.5);

  // A plain w × h picture for the flat pictures outside the scene (land map,
  // dungeon), with a writer of opaque pixels that ignores points outside.
  function picture(width, height) {
    const data = new Uint8ClampedArray(width * height * 4);
    const set = (x, y, c) => {
      if (x < 0 || y < 0 || x >= width || y >= height) return;
      const i = 4 * (y * width + x);
      data[i] = c[0];
      data[i + 1] = c[1];
      data[i + 2] = c[2];
      data[i + 3] = 255;
    };
    return { width, height, data, set };
  }

  function mix(a, b, t, tint) {
    const out = [0, 0, 0];
    for (let i = 0; i < 3; i++) {
      const v = (a[i] * (1 - t) + b[i] * t) * (tint ? tint[i] : 1);
      out[i] = Math.min(255, rnd(v));
    }
    return out;
  }

  // ---------------------------------------------------------------------------
  // Palettes
  // ---------------------------------------------------------------------------

  function nightOf(key, winterNight) {
    if (SHINING.includes(key)) return DAY[key];
    if (winterNight && winterNight[key]) return winterNight[key];
    return NIGHT[key];
  }

  function buildPalettes(winter) {
    const dayOver = winter ? WINTER_DAY : {};
    const nightOver = winter ? WINTER_NIGHT : null;
    const day = {};
    const night = {};
    for (const k of Object.keys(DAY)) {
      day[k] = dayOver[k] || DAY[k];
      night[k] = nightOf(k, nightOver);
    }
    for (const k of Object.keys(DECO)) {
      day[k] = DECO[k];
      night[k] = mix(DECO[k], DECO_NIGHT_TOWARD, 0.62);
    }
    if (winter) {
      for (const p of [day, night]) {
        p.fl0 = p.gr3;
        p.fl1 = p.gr2;
      }
    }
    const dusk = {};
    for (const k of Object.keys(day)) {
      if (SHINING.includes(k)) dusk[k] = day[k];
      else if (!winter) dusk[k] = mix(night[k], day[k], 0.55, DUSK_TINT);
      else dusk[k] = mix(night[k], day[k], WINTER_DUSK_DAY, WINTER_DUSK_TINT);
    }
    if (winter) for (const k of Object.keys(WINTER_DUSK_GLOW)) dusk[k] = mix(dusk[k], WINTER_DUSK_GLOW[k], 0.6);
    return { day, dusk, night };
  }

  const PALETTES = buildPalettes(false);
  const WINTER_PALETTES = buildPalettes(true);

  function phaseOf(view) {
    const p = view && view.phase;
    return p === 'day' || p === 'dusk' ? p : 'night';
  }

  // The palette for the view's phase and winter; nothing else is read.
  function palette(view) {
    const set = view && view.winter ? WINTER_PALETTES : PALETTES;
    return set[phaseOf(view)];
  }

  // ---------------------------------------------------------------------------
  // Layout and camera
  // ---------------------------------------------------------------------------

  function tierOf(view) {
    const t = Math.floor(Number(view && view.tier) || 0);
    return Math.max(0, Math.min(7, t));
  }

  function layout(tier, thumb) {
    const inner = INNER[tier];
    const outer = tier >= 4 ? 23 : inner;
    const moat = tier >= 3 ? [outer + 2, outer + 5] : null;
    const gx = CX + outer + 1;
    const row = CX + outer + (moat ? 8 : 5);
    const L = {
      tier, inner, outer, moat, gate: [gx, CX], gx, row,
      lane: gx + 3, street: row + 6.5, yard: inner - 1,
      slots: {
        barracks: [14, row], market: [27, row], forge: [41, row], chapel: [48, row],
        stable: [47, row + 9], tower: [gx + 6, 31], siege: [gx + 6, 44],
      },
      field: { x0: 64, y0: row + 2, x1: 78, y1: row + 15 },
      plots: PLOTS.map(([dx, dy, w]) => ({ x: CX + dx, y: row + dy, w })),
      plotsHeld: PLOTS_HELD[tier],
      grave: { x: Math.max(66, gx + 17), y: 45, w: 6, d: 4.5 },
      wallX: moat ? gx + 4.5 : gx + 0.8,
      houses: 0, streetEnd: 29, pave: false, square: null,
    };
    L.blood = [L.wallX + 9, 39.8];
    Object.assign(L, camera(L, thumb));
    return L;
  }

  // The closest camera that keeps the castle, its moat, the village and the keep's top in the picture.
  function camera(L, thumb) {
    const o = L.outer;
    const keep = KEEP_FRAME[L.tier];
    const pts = [
      [CX - o - 5, CX - o - 5, 0], [CX + o + 5, CX - o - 5, 0], [CX - o - 5, CX + o + 5, 0], [CX, CX, keep],
    ];
    if (thumb) {
      pts.push([CX + o + 5, CX + o + 5, 0]);
    } else {
      pts.push([L.gx + 9, 30, 16], [L.gx + (L.tier === 0 ? 16 : 22), 43, 0]);
      if (L.tier >= 1) pts.push([64, L.row + 16, 0], [L.grave.x + 6, 49.5, 0]);
      for (const [name, from] of Object.entries(SLOT_FRAMED)) {
        if (L.tier < from) continue;
        const [x, y] = L.slots[name];
        pts.push([x - 1, y - 1, 5], [x - 1, y + 7, 0], [x + 12, y - 1, 5]);
      }
      for (const p of L.plots.slice(0, L.plotsHeld)) pts.push([p.x - 0.5, p.y + 4, 0], [p.x - 0.5, p.y - 0.5, 4]);
    }
    let a0 = Infinity, a1 = -Infinity, b0 = Infinity, b1 = -Infinity;
    for (const [x, y, z] of pts) {
      const a = x - y;
      const b = (x + y) / 2 - z;
      a0 = Math.min(a0, a); a1 = Math.max(a1, a);
      b0 = Math.min(b0, b); b1 = Math.max(b1, b);
    }
    const [cap, fw, fh] = thumb ? [6, THUMB.w, THUMB.h] : [3, W, H];
    const zoom = Math.min(cap, fw / (a1 - a0 + 4), fh / (b1 - b0 + 4));
    let ca = (a0 + a1) / 2;
    let cb = (b0 + b1) / 2;
    if (thumb) {
      ca -= (THUMB.x + THUMB.w / 2 - W / 2) / zoom;
      cb -= (THUMB.y + THUMB.h / 2 - H / 2) / zoom;
    }
    return { zoom, focus: [cb + ca / 2, cb - ca / 2] };
  }

  // ---------------------------------------------------------------------------
  // The drawing field
  // ---------------------------------------------------------------------------

  function newField(withMask) {
    const n = W * H;
    const zb = new Float64Array(n);
    zb.fill(-1e9);
    return {
      px: new Uint8ClampedArray(n * 3), zb, id: new Uint8Array(n), tg: new Uint8Array(n),
      sh: withMask ? new Uint8Array(n) : null,
    };
  }

  // One scene per render: the camera and lists travel with it, so no render
  // ever sees another's camera.
  function Scene(view, L, field, staticBuild) {
    this.view = view;
    this.L = L;
    this.tier = L.tier;
    this.thumb = !!view.thumb;
    this.frame = Math.floor(Number(view.frame) || 0);
    this.phase = phaseOf(view);
    this.winter = !!view.winter;
    this.pal = palette(view);
    this.Z = L.zoom;
    this.FX = L.focus[0];
    this.FY = L.focus[1];
    this.ST = Math.min(0.5, 0.45 / L.zoom);
    this.f = field;
    this.deferred = staticBuild ? [] : null;
    this.lists = null;
    this.hits = [];
    this.roofMat = null;
    // While set, bodies are drawn as soft (the forest): their outlines are
    // lighter, so the woods stay quiet around the castle.
    this.soft = false;
  }

  const proto = Scene.prototype;

  proto.colour = function (key) {
    if (Array.isArray(key)) return key;
    return this.pal[key] || DAY[key] || DECO[key] || this.pal.out;
  };

  proto.sx = function (wx, wy) {
    return W / 2 + (wx - wy - (this.FX - this.FY)) * this.Z;
  };
  proto.sy = function (wx, wy, z) {
    return H / 2 + ((wx + wy) / 2 - z - (this.FX + this.FY) / 2) * this.Z;
  };
  // The ground point under an image pixel.
  proto.ground = function (px, py) {
    const a = (px - W / 2) / this.Z + (this.FX - this.FY);
    const b = (2 * (py - H / 2)) / this.Z + (this.FX + this.FY);
    return [(a + b) / 2, (b - a) / 2];
  };

  proto.put = function (i, c) {
    const px = this.f.px;
    px[i * 3] = c[0];
    px[i * 3 + 1] = c[1];
    px[i * 3 + 2] = c[2];
  };
  // Mixes pixel i toward colour c by t, in place.
  proto.mixAt = function (i, c, t) {
    const px = this.f.px;
    for (let k = 0; k < 3; k++) {
      const j = i * 3 + k;
      px[j] = Math.min(255, rnd(px[j] * (1 - t) + c[k] * t));
    }
  };
  proto.get = function (i) {
    const px = this.f.px;
    return [px[i * 3], px[i * 3 + 1], px[i * 3 + 2]];
  };

  // One point of a body, with its cast shadow while the mask is open.
  proto.plot = function (wx, wy, z, key, tag) {
    const f = this.f;
    if (f.sh && z > 0.05) {
      const gx = wx + 0.75 * z;
      const gy = wy + 0.1 * z;
      const x = rnd(this.sx(gx, gy));
      const y = rnd(this.sy(gx, gy, 0));
      if (x >= 0 && x < W && y >= 0 && y < H) f.sh[y * W + x] = 1;
    }
    const x = rnd(this.sx(wx, wy));
    const y = rnd(this.sy(wx, wy, z));
    if (x < 0 || x >= W || y < 0 || y >= H) return;
    const i = y * W + x;
    const d = wx + wy + 0.001 * z;
    if (d < f.zb[i]) return;
    this.put(i, this.colour(key));
    f.zb[i] = d;
    f.id[i] = this.soft ? 2 : 1;
    f.tg[i] = tag || 0;
  };

  // A column of pixels standing on a world point, keys bottom up. While the
  // unmoving layer is built, marks wait until every body stands, so a farther
  // body drawn later can never cover a nearer post.
  proto.mark = function (wx, wy, z, keys, dx) {
    if (this.deferred) this.deferred.push([wx, wy, z, keys, dx || 0]);
    else this.markNow(wx, wy, z, keys, dx || 0);
  };
  proto.markNow = function (wx, wy, z, keys, dx) {
    const f = this.f;
    const x = rnd(this.sx(wx, wy)) + dx;
    const y0 = rnd(this.sy(wx, wy, z));
    if (x < 0 || x >= W) return;
    const d = wx + wy + 0.6;
    for (let k = 0; k < keys.length; k++) {
      const y = y0 - k;
      if (!keys[k] || y < 0 || y >= H) continue;
      const i = y * W + x;
      if (f.zb[i] > d) continue;
      this.put(i, this.colour(keys[k]));
      if (f.tg) f.tg[i] = 0;
    }
  };
  proto.flushMarks = function () {
    const list = this.deferred || [];
    this.deferred = null;
    for (const m of list) this.markNow(m[0], m[1], m[2], m[3], m[4]);
  };

  proto.dot = function (x, y, key) {
    x = rnd(x);
    y = rnd(y);
    if (x < 0 || x >= W || y < 0 || y >= H) return;
    this.put(y * W + x, this.colour(key));
  };
  proto.tint = function (x, y, colour, k) {
    x = rnd(x);
    y = rnd(y);
    if (x < 0 || x >= W || y < 0 || y >= H) return;
    this.mixAt(y * W + x, this.colour(colour), k);
  };
  proto.glow = function (sx, sy, r, k, colour) {
    const c = colour ? this.colour(colour) : GLOW_COLOUR;
    for (let y = -r; y <= r; y++) {
      for (let x = -r; x <= r; x++) {
        const d = Math.sqrt(x * x + 1.5 * y * (1.5 * y)) / r;
        if (d < 1) this.tint(sx + x, sy + y, c, k * (1 - d) * (1 - d));
      }
    }
  };
  // Screen point of a world point.
  proto.at = function (wx, wy, z) {
    return [this.sx(wx, wy), this.sy(wx, wy, z || 0)];
  };

  // ---------------------------------------------------------------------------
  // Bodies
  // ---------------------------------------------------------------------------

  proto.material = function (name) {
    return MATERIALS[name] || MATERIALS.stone;
  };

  function topPatternHit(kind, u, wx, wy, z, tol) {
    switch (kind) {
      case 'tiles': return z % 0.8 < tol;
      case 'stripes': return Math.floor(u / 0.8) % 2 === 0;
      case 'thatch': return hash(rnd(3 * wx), rnd(3 * wy), 7) % 6 === 0;
      case 'leaves': return hash(rnd(2 * wx), rnd(2 * wy), rnd(2 * z)) % 7 === 0;
      default: return false;
    }
  }

  // A body: footprint corner (x, y), width w along x, depth d along y, base z0,
  // height h or a height function top(u, v), top material mat, side material side.
  proto.solid = function (o) {
    const ST = this.ST;
    const eps = 1e-6;
    const x = o.x, y = o.y, w = o.w, d = o.d, z0 = o.z0 || 0;
    const h = o.h;
    const top = o.top || (() => h);
    const mat = this.material(o.mat);
    const side = this.material(o.side || o.mat);
    const topPat = o.topPat !== undefined ? o.topPat : mat[4];
    const sidePatName = o.sidePat !== undefined ? o.sidePat : side[4];
    const sideKind = SIDE_KIND[sidePatName] || 0;
    const snow = o.snow !== undefined ? o.snow : 1;
    const sparse = o.sparse || 0;
    const keep = (u, v) => !sparse || hash(rnd(4 * (x + u)), rnd(4 * (y + v)), 77) % sparse === 0;
    const inside = o.round
      ? (u, v) => ((u - w / 2) / (w / 2)) ** 2 + ((v - d / 2) / (d / 2)) ** 2 <= 1.02
      : () => true;
    const tol = 0.55 * ST;
    for (let u = 0; u <= w + eps; u += ST) {
      for (let v = 0; v <= d + eps; v += ST) {
        if (!inside(u, v) || !keep(u, v)) continue;
        const z = top(u, v);
        if (!(z > 0)) continue;
        const dzu = top(Math.min(w, u + 0.4), v) - top(Math.max(0, u - 0.4), v);
        const dzv = top(u, Math.min(d, v + 0.4)) - top(u, Math.max(0, v - 0.4));
        let key = mat[2];
        if (dzv < -0.25 && dzv <= dzu) key = mat[1];
        else if (dzu < -0.25) key = mat[0];
        const joint = topPatternHit(topPat, u, x + u, y + v, z0 + z, tol);
        if (joint) key = mat[3];
        // On a tiled roof snow fills the lit slopes between the rows of
        // tiles and slides off the shaded slope, so a snowy roof still reads
        // as a roof against the snowy ground.
        const tileRow = topPat === 'tiles' && (joint || key === mat[0]);
        if (this.winter && snow > 0 && !tileRow &&
            (snow >= 1 || hash(rnd(4 * (x + u)), rnd(4 * (y + v)), rnd(4 * z)) % 100 < 100 * snow)) {
          key = key === mat[0] ? 'sn0' : key === mat[1] ? 'sn1' : 'sn2';
        }
        this.plot(x + u, y + v, z0 + z, key);
      }
    }
    const column = (u, v, faceX) => {
      if (!keep(u, v)) return;
      const t = top(u, v);
      const key = faceX ? side[0] : side[1];
      for (let z = 0; z <= t + eps; z += ST) {
        let tag = sideKind | (faceX ? TAG_X : 0);
        if (z0 + z < 0.6) tag |= TAG_LOW;
        if (z > t - 1.5 * ST) tag |= TAG_EDGE;
        this.plot(x + u, y + v, z0 + z, key, tag);
      }
    };
    if (o.round) {
      const step = (0.8 * ST) / Math.max(w / 2, d / 2);
      for (let a = -0.7; a <= Math.PI / 2 + 0.7 + eps; a += step) {
        const c = Math.cos(a);
        const s = Math.sin(a);
        column(w / 2 + (c * w) / 2, d / 2 + (s * d) / 2, c > s);
      }
    } else {
      for (let u = 0; u <= w + eps; u += ST) column(u, d, false);
      for (let v = 0; v <= d + eps; v += ST) column(w, v, true);
    }
  };

  // Roof height functions over a footprint w × d with ridge height rh.
  const roofs = {
    gableX: (w, d, rh) => (u, v) => rh * (1 - Math.abs(v - d / 2) / (d / 2)),
    gableY: (w, d, rh) => (u, v) => rh * (1 - Math.abs(u - w / 2) / (w / 2)),
    hip: (w, d, rh) => (u, v) =>
      rh * Math.min(1, 1.4 * Math.min(1 - Math.abs(u - w / 2) / (w / 2), 1 - Math.abs(v - d / 2) / (d / 2))),
    cone: (w, d, rh) => (u, v) => rh * Math.max(0, 1 - Math.hypot(u - w / 2, v - d / 2) / (w / 2)),
  };

  // ---------------------------------------------------------------------------
  // Shading passes
  // ---------------------------------------------------------------------------

  const MASONRY_JOINT = 0.27;
  // How far an outline pixel goes toward the outline colour: bodies, and the forest.
  const OUTLINE_K = [0, 0.72, 0.5];

  function surfacePass(s) {
    const f = s.f;
    const R = Math.max(3, rnd(1.5 * s.Z));
    const out = s.colour('out');
    const white = [255, 255, 255];
    const edge = [255, 250, 230];
    for (let i = 0; i < W * H; i++) {
      const tag = f.tg[i];
      if (!tag) continue;
      const sx = i % W;
      const sy = (i - sx) / W;
      const kind = tag & 3;
      if (kind === 1) {
        const q = tag & TAG_X ? sy + Math.floor(sx / 2) : sy - Math.floor(sx / 2) + 1000;
        const row = Math.floor(q / R);
        const m = q - row * R;
        const p = sx + (row % 2) * R;
        const col = Math.floor(p / (2 * R + 1));
        const n = p - col * (2 * R + 1);
        // Quiet stone: a darker brick here and there, soft joints.
        if (hash(row, col, 21) % 8 === 0) s.mixAt(i, out, 0.08);
        if (m === 0 || n === 0) s.mixAt(i, out, MASONRY_JOINT);
        else if (m === 1) s.mixAt(i, white, 0.05);
      } else if (kind === 2) {
        if (sx % 3 === 0) s.mixAt(i, out, 0.3);
        else if (hash(sx, Math.floor(sy / 2), 22) % 9 === 0) s.mixAt(i, out, 0.15);
      }
      if (tag & TAG_LOW) s.mixAt(i, out, 0.22);
      if (tag & TAG_EDGE) s.mixAt(i, edge, tag & TAG_X ? 0.06 : 0.12);
    }
  }

  function shadowPass(s) {
    const f = s.f;
    const shade = s.colour('shade');
    const k = SHADOW_K[s.phase];
    for (let i = 0; i < W * H; i++) {
      if (f.sh[i] && !f.id[i]) s.mixAt(i, shade, k);
    }
  }

  function outlinePass(s) {
    const f = s.f;
    const found = [];
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const i = y * W + x;
        if (!f.id[i]) {
          let j = -1;
          if (y > 0 && f.id[i - W]) j = i - W;
          else if (x > 0 && f.id[i - 1]) j = i - 1;
          else if (x < W - 1 && f.id[i + 1]) j = i + 1;
          else if (y < H - 1 && f.id[i + W]) j = i + W;
          if (j >= 0) found.push(i, j);
        } else if (y < H - 1 && f.id[i + W] && f.zb[i + W] < f.zb[i] - 4) {
          found.push(i + W, i);
        }
      }
    }
    const out = s.colour('out');
    const px = f.px;
    const colours = new Uint8ClampedArray(found.length * 3);
    for (let k = 0; k < found.length; k += 2) {
      const j = found[k + 1];
      const t = OUTLINE_K[f.id[j]];
      for (let c = 0; c < 3; c++) colours[k * 3 + c] = Math.min(255, rnd(px[j * 3 + c] * (1 - t) + out[c] * t));
    }
    for (let k = 0; k < found.length; k += 2) {
      for (let c = 0; c < 3; c++) px[found[k] * 3 + c] = colours[k * 3 + c];
    }
  }

  // ---------------------------------------------------------------------------
  // Steps, the unmoving layer and the frame
  // ---------------------------------------------------------------------------

  const steps = {};
  const keyParts = [];

  function step(name, fn, opts) {
    if (!KNOWN_STEPS.has(name)) throw new Error('no drawing step named ' + name);
    steps[name] = { fn, preview: !!(opts && opts.preview) };
  }

  function extend(methods) {
    Object.assign(proto, methods);
  }

  function keyPart(fn) {
    keyParts.push(fn);
  }

  function runStep(s, name) {
    const st = steps[name];
    if (st && (!s.thumb || st.preview)) st.fn(s);
  }

  function newLists() {
    return {
      fires: [], smokes: [], lights: [], rubble: [], flags: [], water: [],
      top: null, patrol: null, pen: null, yule: null, spots: {},
    };
  }

  let builds = 0;

  function staticLayer(view, L) {
    builds++;
    const s = new Scene(view, L, newField(false), true);
    s.lists = newLists();
    s.roofMat = ROOF_DECO[view.deco && view.deco.roof] || null;
    runStep(s, 'villageState');
    runStep(s, 'ground');
    s.f.sh = new Uint8Array(W * H);
    for (const name of STATIC_ORDER.slice(2)) runStep(s, name);
    s.flushMarks();
    surfacePass(s);
    shadowPass(s);
    outlinePass(s);
    for (const name of AFTER_PASSES) runStep(s, name);
    const k = GLOW_K[s.phase];
    if (k) {
      for (const [x, y, z, r] of s.lists.lights) {
        const [px, py] = s.at(x, y, z);
        s.glow(px, py, rnd((r * s.Z) / 2), k);
      }
    }
    return { px: s.f.px, zb: s.f.zb, id: s.f.id, lists: s.lists, L };
  }

  // Roof decorations replace each roof-decorated roof's own material.
  const ROOF_DECO = { 'r-slate': 'slate', 'r-blue': 'roofblue', 'r-copper': 'copper', 'r-purple': 'purple', 'r-gold': 'gold' };

  function graves(view) {
    const n = Math.max(0, Math.floor(Number(view.fallen) || 0));
    return n ? Math.min(12, Math.ceil(Math.log2(1 + n))) : 0;
  }

  // Everything the unmoving layer depends on, and nothing that changes every frame.
  function cacheKey(view) {
    const b = view.buildings || {};
    const blds = Object.keys(b).sort().map((id) => [id, b[id] && b[id].lvl, b[id] && b[id].cond]);
    const deco = view.deco || {};
    return JSON.stringify([
      tierOf(view), phaseOf(view), !!view.build, view.site ? [view.site.laid, view.site.of] : null,
      view.stock || 0, (view.relics || []).length, !!view.flow, !!view.thumb, blds,
      (view.sets || []).slice().sort(), !!view.winter,
      Object.keys(deco).sort().map((k) => [k, deco[k]]), graves(view),
      keyParts.map((fn) => fn(view)),
    ]);
  }

  const cache = { key: null, layer: null };

  function layer(view) {
    const key = cacheKey(view);
    if (cache.key !== key) {
      cache.layer = staticLayer(view, layout(tierOf(view), !!view.thumb));
      cache.key = key;
    }
    return cache.layer;
  }

  // The frame's working copy of the layer, reused: renders never overlap.
  const work = { px: new Uint8ClampedArray(W * H * 3), zb: new Float64Array(W * H) };

  // One picture of the view: { w, h, data (RGBA), chests (click boxes) }.
  // `data` may be handed in (an ImageData's buffer) to be filled in place.
  function render(view, data) {
    view = view || {};
    const base = layer(view);
    work.px.set(base.px);
    work.zb.set(base.zb);
    const field = { px: work.px, zb: work.zb, id: base.id, tg: null, sh: null };
    const s = new Scene(view, base.L, field, false);
    s.lists = base.lists;
    s.roofMat = ROOF_DECO[view.deco && view.deco.roof] || null;
    for (const name of FRAME_ORDER) runStep(s, name);
    const out = data || new Uint8ClampedArray(W * H * 4);
    const px = field.px;
    for (let i = 0, j = 0; i < W * H; i++, j += 4) {
      out[j] = px[i * 3];
      out[j + 1] = px[i * 3 + 1];
      out[j + 2] = px[i * 3 + 2];
      out[j + 3] = 255;
    }
    return { w: W, h: H, data: out, chests: s.hits };
  }

  const FortressArt = {
    W, H, THUMB, MATERIALS, STATIC_ORDER, FRAME_ORDER, PALETTES, NIGHT_TABLE: NIGHT, SHINING,
    hash, noise, mix, rnd, picture, palette, layout, render, cacheKey,
    step, extend, keyPart, roofs, graves, tierOf,
    // A blank scene of the view, as the unmoving layer starts it: for tools and tests of the primitives.
    sketch(view) {
      view = view || {};
      const s = new Scene(view, layout(tierOf(view), !!view.thumb), newField(true), true);
      s.lists = newLists();
      return s;
    },
    // How many times the unmoving layer was built since load (for tests and benchmarks).
    builds: () => builds,
    // The lists and spots recorded with the cached layer (fires, smokes, rubble, flags …).
    recorded: () => (cache.layer ? cache.layer.lists : null),
    clearCache: () => { cache.key = null; cache.layer = null; },
  };

  // Parts in art/, loaded in this order; the page lists the same files in app.html.
  const PARTS = ['shapes', 'terrain', 'castle', 'site', 'flags', 'fire', 'village', 'decor', 'people', 'chests', 'animals', 'sky', 'battle', 'portrait', 'landmap', 'dungeon'];
  FortressArt.PARTS = PARTS;

  // In node the parts load here, in the page's order; they find the core
  // through the module being loaded.
  if (need) {
    module.exports = FortressArt;
    for (const p of PARTS) need('./art/' + p + '.js');
  }
  return FortressArt;
});

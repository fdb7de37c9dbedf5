// The Champion's portrait: a 32 × 44 standing figure, lit from the left,
// wearing what is equipped. A pure function from the worn items to RGBA pixels;
// the Hero panel paints it into a small canvas and enlarges it without smoothing.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  const W = 32;
  const H = 44;
  // Every layer is drawn two rows lower than its runs say, so the plume and
  // the hammer's sparks (rows −2 and −1) still fit on the picture.
  const DROP = 2;

  // Fixed colours by letter.
  const FIXED = {
    s: [196, 128, 98], S: [236, 176, 138], p: [252, 212, 172],
    h: [64, 40, 28], H: [104, 66, 40], j: [144, 96, 58],
    e: [36, 28, 44], m: [190, 112, 94],
    i: [58, 50, 58], I: [96, 86, 94], J: [140, 130, 136],
    f: [204, 74, 30], F: [255, 158, 56], G: [255, 236, 160],
    q: [92, 70, 58], Q: [134, 104, 82], r: [170, 138, 108],
    t: [58, 50, 58], T: [86, 74, 82],
    c: [100, 22, 36], C: [152, 36, 50], k: [196, 64, 70],
    l: [72, 46, 32], L: [110, 72, 48], n: [146, 100, 66],
    w: [104, 66, 36], W: [146, 100, 58], X: [182, 134, 82],
    y: [146, 94, 28], Y: [226, 170, 58], z: [255, 232, 140],
    g: [214, 52, 72],
    b: [96, 176, 255], B: [226, 246, 255],
  };

  // Item colour ramps, dark to gloss: by rarity 0–3, then the legendary one.
  const RAMPS = [
    [[50, 50, 60], [86, 88, 100], [126, 130, 142], [166, 170, 182], [212, 216, 224]],
    [[22, 62, 36], [38, 108, 56], [66, 156, 78], [116, 202, 106], [188, 240, 168]],
    [[24, 40, 98], [40, 78, 172], [70, 126, 232], [122, 172, 252], [204, 228, 255]],
    [[44, 22, 82], [86, 48, 152], [130, 84, 216], [176, 134, 248], [228, 204, 255]],
    [[96, 44, 8], [166, 88, 18], [224, 142, 38], [252, 194, 84], [255, 238, 174]],
  ];
  const BLUE = RAMPS[2];
  const OUTLINE = [30, 24, 36];
  const GLOW = [255, 196, 90];

  // --- Pixel runs: [x, y, text]; '.' paints nothing, 1–5 are ramp steps ------

  // Hair, face, neck, tunic, arms, belt, trousers and bare boots.
  const BODY = [
    [12, 2, 'hjjHHHhh'],
    [11, 3, 'hjjjHHHHhh'],
    [11, 4, 'hjHHHHHHhh'],
    [11, 5, 'hHpSSSSShh'],
    [11, 6, 'hSpSSSSSsh'],
    [11, 7, 'hSeSSSSesh'],
    [11, 8, 'hSSSSSSSsh'],
    [11, 9, '.SSSSSSss.'],
    [12, 10, 'SSSmmSss'],
    [14, 11, 'SSss'],
    [14, 12, 'Ssss'],
    [10, 13, 'QrrrQSsQQQqq'],
    ...rows(8, 14, 6, 'rQQrrQQQQQQqqQqq'),
    ...rows(8, 20, 5, 'pSSrrQQQQQQqqSss'),
    [11, 25, 'LnLLzYLLll'],
    ...rows(11, 26, 3, 'TTTTTTtttt'),
    ...rows(11, 29, 7, 'TTTt..TTtt'),
    [11, 36, 'nLLl..LLll'],
    [10, 37, 'lnLLl.lLLll'],
    [10, 38, 'lllll.lllll'],
  ];

  const BOOTS = [
    ...rows(11, 33, 3, '5443..4332'),
    [10, 36, '45443.43321'],
    [10, 37, '54432.43321'],
    [10, 38, '22221.22211'],
  ];
  const BOOTS_GOLD = [[11, 33, 'zYYy..YYyy']];

  // Plate: pauldrons, breastplate, vambraces and tassets, bright on the left.
  const PLATE = [
    [8, 13, '5544'], [20, 13, '3321'],
    [7, 14, '55443'], [20, 14, '33221'],
    [7, 15, '54433'], [20, 15, '32211'],
    [8, 16, '433'], [21, 16, '221'],
    [12, 14, '44433322'], [12, 15, '44333322'],
    ...rows(11, 16, 9, '5444333221'),
    ...rows(8, 20, 3, '544..........321'),
    ...rows(11, 26, 2, '5443..3221'),
    [11, 28, '443...322'],
  ];
  const PLATE_GOLD = [
    [7, 15, 'yzYYy'], [20, 15, 'YYYyy'],
    [11, 19, 'zzYYYYYyyy'],
    [11, 24, 'yYYYzzYYyy'],
  ];

  const AMULET = [
    [12, 13, 'Y'], [19, 13, 'y'],
    [13, 14, 'Y'], [18, 14, 'y'],
    [14, 15, 'Y'], [17, 15, 'y'],
    [15, 16, '53'],
    [15, 17, '42'],
  ];

  const CROWN = [
    [12, 0, 'z..zY..Y'],
    [12, 1, 'zY.zY.YY'],
    [12, 2, 'zgzYYYgy'],
    [12, 3, 'zYYYYYyy'],
  ];
  const CAP = [
    [13, 1, '544332'],
    [12, 2, '55443322'],
    [11, 3, '5544433221'],
    [10, 4, '344444433322'],
  ];
  const HELM = [
    [13, 1, '544332'],
    [12, 2, '55443322'],
    [11, 3, '5544433221'],
    [11, 4, '5544433221'],
    [10, 5, '454444333221'],
    [10, 6, '354..43..221'],
    [10, 7, '354..43..221'],
    [10, 8, '243..32..211'],
    [10, 9, '243......211'],
    [11, 10, '3........1'],
  ];
  const PLUME = [
    [12, -2, '2345'],
    [13, -1, '34554'],
    [15, 0, '44'],
  ];

  const SWORD = [
    [22, 2, '4'],
    ...rows(22, 3, 19, '53'),
    [19, 22, '34444432'],
    [22, 23, 'nL'],
    [22, 24, 'Ll'],
    [22, 25, '43'],
  ];
  const SWORD_GOLD = [
    [19, 22, 'yzYYYYYy'],
    [22, 25, 'zY'],
  ];

  const EMBERFALL = [
    [20, -2, 'F...G'],
    [18, -1, 'G...F..f'],
    [17, 0, 'JIIIIIIIIIi'],
    [17, 1, 'JIIfFGFfIIi'],
    [17, 2, 'JIfFGGGFfIi'],
    [17, 3, 'JIIfFFFfIIi'],
    [17, 4, 'IIIIIIIIIii'],
    [21, 5, 'zYYy'],
    ...rows(22, 6, 19, 'Ww'),
    [22, 25, 'zY'],
  ];

  const STORMFURY = [
    [22, 0, 'B'],
    ...rows(21, 1, 20, 'B4B'),
    [18, 21, 'yYYYBYYYy'],
    [22, 22, 'y'],
    [22, 23, 'Y'],
    [22, 24, 'y'],
    [21, 25, 'zYy'],
  ];
  // Lightning beside the blade: every four rows on the left, between them on the right.
  for (let y = 3; y <= 19; y += 4) STORMFURY.push([19, y, 'bb']);
  for (let y = 5; y <= 17; y += 4) STORMFURY.push([25, y, 'bb']);

  const HAND = [
    [21, 23, 'SSs'],
    [21, 24, 'Sss'],
  ];

  // The same text on n rows from (x, y) down.
  function rows(x, y, n, text) {
    const out = [];
    for (let i = 0; i < n; i++) out.push([x, y + i, text]);
    return out;
  }

  // --- The picture being painted ------------------------------------------

  // colours[i] is an [r, g, b] or null for a pixel nothing has painted.
  function canvas() {
    return new Array(W * H).fill(null);
  }

  function put(pic, x, y, rgb) {
    const py = y + DROP;
    if (x < 0 || x >= W || py < 0 || py >= H || !rgb) return;
    pic[py * W + x] = rgb;
  }

  function paint(pic, runs, ramp) {
    for (const [x, y, text] of runs) {
      for (let i = 0; i < text.length; i++) {
        const ch = text[i];
        if (ch === '.') continue;
        const step = ch >= '1' && ch <= '5' ? ch.charCodeAt(0) - 49 : -1;
        put(pic, x + i, y, step >= 0 ? ramp && ramp[step] : FIXED[ch]);
      }
    }
  }

  // --- What is worn --------------------------------------------------------

  const legendary = (it) => !!it && (it.r === 4 || (typeof it.leg === 'string' && it.leg !== ''));

  function rarity(it) {
    const r = Number(it.r);
    return Number.isInteger(r) && r >= 0 && r <= 4 ? r : 0;
  }

  const rampOf = (it) => (legendary(it) ? RAMPS[4] : RAMPS[rarity(it)]);
  const goldTrim = (it) => legendary(it) || rarity(it) >= 3;

  function worn(eq, slot) {
    const it = eq && typeof eq === 'object' ? eq[slot] : null;
    return it && typeof it === 'object' ? it : null;
  }

  // --- Layers drawn by rule ------------------------------------------------

  function cape(pic) {
    for (let y = 12; y <= 37; y++) {
      const grow = Math.floor((y - 12) / 7);
      const x0 = 9 - grow;
      const x1 = 22 + grow;
      for (let x = x0; x <= x1; x++) {
        if (y === 37 && (x === x0 || x === x1)) continue;
        let ch = 'C';
        if (y >= 36) ch = 'c';
        else if (x === x0) ch = 'k';
        else if (x === x1 || (y > 26 && (x - x0) % 6 === 5)) ch = 'c';
        put(pic, x, y, FIXED[ch]);
      }
    }
  }

  // A quilted vest: rows alternate ramp steps 4 and 3, every third one darker.
  function vest(pic, ramp) {
    for (let y = 13; y <= 24; y++) {
      const x0 = y === 13 ? 10 : 11;
      const x1 = y === 13 ? 21 : 20;
      for (let x = x0; x <= x1; x++) {
        let step = y % 3 === 0 ? 2 : (x + y) % 2 ? 3 : 4;
        if (x >= x1 - 1) step -= 1;
        put(pic, x, y, ramp[step - 1]);
      }
    }
  }

  function roundShield(pic, ramp) {
    for (let y = 15; y <= 28; y++) {
      for (let x = 0; x <= 11; x++) {
        const d = Math.hypot(x - 5.5, 1.05 * (y - 21.5));
        if (d > 6.2) continue;
        let rgb;
        if (d > 5) rgb = ramp[x + y < 26 ? 2 : 1];
        else if (d < 1.5) rgb = ramp[x < 6 && y < 22 ? 4 : 3];
        else rgb = FIXED[x % 3 === 1 ? 'w' : x < 5 && y < 21 ? 'X' : 'W'];
        put(pic, x, y, rgb);
      }
    }
  }

  function kiteSpan(y) {
    if (y >= 14 && y <= 25) return [2, 10];
    if (y <= 27) return [3, 9];
    if (y <= 29) return [4, 8];
    if (y === 30) return [5, 7];
    return [6, 6];
  }

  function kiteShield(pic, ramp, emblem, sun) {
    for (let y = 14; y <= 31; y++) {
      const [x0, x1] = kiteSpan(y);
      for (let x = x0; x <= x1; x++) {
        let step;
        if (x === x0) step = 3;
        else if (x === x1 || y === 14) step = 1;
        else if (x === 3 && y < 21) step = 5;
        else step = x <= 4 ? 4 : x <= 7 ? 3 : 2;
        put(pic, x, y, ramp[step - 1]);
      }
    }
    if (sun) {
      for (let dy = -2; dy <= 2; dy++) {
        for (let dx = -2; dx <= 2; dx++) {
          if (Math.abs(dx) + Math.abs(dy) <= 2) put(pic, 6 + dx, 19 + dy, dx || dy ? emblem : FIXED.Y);
        }
      }
      return;
    }
    for (let y = 16; y <= 27; y++) put(pic, 6, y, emblem);
    for (let x = 3; x <= 9; x++) put(pic, x, 19, emblem);
  }

  // --- Gear layers, in painting order --------------------------------------

  function boots(pic, it) {
    paint(pic, BOOTS, rampOf(it));
    if (goldTrim(it)) paint(pic, BOOTS_GOLD);
  }

  function armour(pic, it) {
    const ramp = rampOf(it);
    if (rarity(it) === 0 && !legendary(it)) return vest(pic, ramp);
    paint(pic, PLATE, ramp);
    if (goldTrim(it)) paint(pic, PLATE_GOLD);
  }

  function helm(pic, it) {
    if (it.leg === 'first-crown') return paint(pic, CROWN);
    const ramp = rampOf(it);
    if (!legendary(it) && rarity(it) <= 1) return paint(pic, CAP, ramp);
    paint(pic, HELM, ramp);
    if (legendary(it) || rarity(it) >= 3) paint(pic, PLUME, ramp);
  }

  function weapon(pic, it) {
    if (it.leg === 'emberfall') return paint(pic, EMBERFALL);
    if (it.leg === 'stormfury') return paint(pic, STORMFURY, BLUE);
    paint(pic, SWORD, rampOf(it));
    if (goldTrim(it)) paint(pic, SWORD_GOLD);
  }

  function shield(pic, it) {
    const ramp = rampOf(it);
    if (!legendary(it) && rarity(it) <= 1) return roundShield(pic, ramp);
    const emblem = legendary(it) ? FIXED.z : goldTrim(it) ? FIXED.Y : ramp[4];
    kiteShield(pic, ramp, emblem, it.leg === 'aegis');
  }

  // --- Finishing: outline, shadow, glow, bytes -----------------------------

  function outline(pic) {
    const edge = [];
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        if (pic[y * W + x]) continue;
        const near =
          (x > 0 && pic[y * W + x - 1]) || (x < W - 1 && pic[y * W + x + 1]) ||
          (y > 0 && pic[(y - 1) * W + x]) || (y < H - 1 && pic[(y + 1) * W + x]);
        if (near) edge.push(y * W + x);
      }
    }
    for (const i of edge) pic[i] = OUTLINE;
  }

  function paintedAround(pic, x, y) {
    let n = 0;
    for (let dy = -2; dy <= 2; dy++) {
      for (let dx = -2; dx <= 2; dx++) {
        const u = x + dx;
        const v = y + dy;
        if (u >= 0 && u < W && v >= 0 && v < H && pic[v * W + u]) n += 1;
      }
    }
    return n;
  }

  function bytes(pic, glow) {
    const data = new Uint8ClampedArray(W * H * 4);
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const o = (y * W + x) * 4;
        const rgb = pic[y * W + x];
        if (rgb) {
          data.set(rgb, o);
          data[o + 3] = 255;
          continue;
        }
        const sh = Math.hypot((x - 15.5) / 9, (y - 41.5) / 1.6);
        if (sh < 1) {
          data[o + 3] = Math.round(110 * (1 - sh));
          continue;
        }
        if (!glow) continue;
        const n = paintedAround(pic, x, y);
        if (n === 0) continue;
        data.set(GLOW, o);
        data[o + 3] = Math.min(70, 9 * n);
      }
    }
    return data;
  }

  const LAYERS = [
    ['boots', boots],
    ['armor', armour],
    ['amulet', (pic, it) => paint(pic, AMULET, rampOf(it))],
    ['helm', helm],
    ['weapon', weapon],
  ];

  // eq: the worn items by slot, each {r, leg} or empty. Returns {w, h, data}.
  function portrait(eq) {
    const pic = canvas();
    cape(pic);
    paint(pic, BODY);
    let glow = false;
    for (const [slot, layer] of LAYERS) {
      const it = worn(eq, slot);
      if (!it) continue;
      layer(pic, it);
      glow = glow || legendary(it);
    }
    paint(pic, HAND);
    const sh = worn(eq, 'shield');
    if (sh) {
      shield(pic, sh);
      glow = glow || legendary(sh);
    }
    outline(pic);
    return { w: W, h: H, data: bytes(pic, glow) };
  }

  const FA = root.FortressArt || need('../fortress-art.js');
  Object.assign(FA, { portrait, PORTRAIT_W: W, PORTRAIT_H: H });
});

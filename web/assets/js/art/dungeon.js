// The dungeon of an expedition: rooms laid out from the place's id, the party
// walking from room to room and fighting, the enemies, and a fog of war lit
// by the party's torch, wider the more the player types. A frame is one
// 192 × 120 picture plus the part of it the camera shows.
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

  const W = 192;
  const H = 120;

  // Per place: rock, floor, wall, accent, enemy.
  const THEME = {
    barrow: [[22, 26, 22], [74, 82, 66], [44, 52, 40], [90, 130, 70], [120, 150, 100]],
    cove: [[16, 22, 30], [120, 108, 82], [62, 58, 50], [60, 110, 160], [150, 170, 120]],
    chapel: [[18, 22, 32], [78, 86, 104], [46, 52, 70], [70, 120, 170], [170, 190, 210]],
    mine: [[26, 20, 16], [96, 76, 58], [58, 44, 34], [210, 170, 70], [170, 110, 80]],
    hollow: [[12, 22, 14], [58, 74, 44], [30, 44, 26], [150, 80, 180], [110, 160, 70]],
    pass: [[30, 36, 46], [170, 182, 196], [110, 120, 136], [220, 240, 255], [200, 220, 240]],
    crypts: [[20, 16, 16], [84, 76, 74], [50, 42, 42], [220, 90, 40], [190, 170, 150]],
    bonegate: [[18, 14, 24], [96, 88, 96], [54, 46, 60], [230, 220, 200], [210, 200, 180]],
    'r-cathedral': [[8, 20, 26], [60, 96, 104], [30, 56, 64], [80, 200, 210], [120, 210, 190]],
    'r-ogre': [[28, 18, 12], [110, 80, 56], [70, 44, 30], [220, 120, 50], [170, 120, 80]],
    'r-sauros': [[14, 8, 20], [64, 52, 76], [36, 26, 46], [120, 255, 140], [190, 200, 170]],
  };
  const themeOf = (id) => {
    const t = THEME[id] || THEME.barrow;
    return { rock: t[0], floor: t[1], wall: t[2], accent: t[3], enemy: t[4] };
  };

  // Figures by class: body, head, the held item's pixels, its colour, its tip.
  const LOOK = {
    warden: { body: [90, 120, 180], head: [180, 186, 196], item: [[-1, 1], [-1, 2]], ic: [150, 160, 176], tip: null },
    priest: { body: [236, 232, 220], head: [242, 196, 156], item: [[3, -1], [3, 0], [3, 1], [3, 2], [3, 3]], ic: [140, 100, 60], tip: [140, 255, 160] },
    ranger: { body: [70, 140, 70], head: [242, 196, 156], item: [[3, 0], [4, 1], [4, 2], [3, 3]], ic: [150, 100, 60], tip: null },
    mage: { body: [130, 80, 200], head: [242, 196, 156], item: [[3, -1], [3, 0], [3, 1], [3, 2], [3, 3]], ic: [110, 80, 60], tip: [255, 160, 60] },
    blade: { body: [60, 60, 70], head: [242, 196, 156], item: [[3, 2]], ic: [210, 210, 220], tip: null },
    hero: { body: [200, 50, 50], head: [255, 214, 90], item: [[3, 0], [3, 1], [3, 2]], ic: [230, 230, 240], tip: null },
  };
  const LEGS = [40, 36, 34];
  const BONE = [222, 214, 190];
  const CHEST = [120, 76, 36];
  const GOLD = [255, 214, 90];
  const EYE = [255, 60, 40];
  const FINAL_BOSS = [150, 40, 40];
  const SHOT = { mage: [255, 160, 60], ranger: [236, 232, 200], other: [200, 200, 210] };
  const SPARK = [140, 255, 160];
  const FLASH = [255, 255, 255];

  const DUNGEON_ROOMS = [[22, 16], [26, 20], [22, 16], [26, 20], [32, 26]];
  const RAID_ROOMS = [[18, 14], [22, 18], [18, 14], [22, 18], [18, 14], [22, 18], [30, 28]];

  // ---------------------------------------------------------------------------
  // Layout: made once per place and kept
  // ---------------------------------------------------------------------------

  function seedOf(id) {
    let seed = 7;
    for (let i = 0; i < id.length; i++) seed = (seed * 31 + id.charCodeAt(i)) % 4294967296;
    return seed;
  }

  function makeLayout(id, n) {
    let seed = seedOf(id);
    const r = () => {
      seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
      return seed / 4294967296;
    };
    const raid = n > 5;
    const sizes = raid ? RAID_ROOMS : DUNGEON_ROOMS;
    const spacing = raid ? 23 : 33;
    const first = raid ? 26 : 34;
    const entrance = [6, 30 + Math.round(r() * 60)];
    const rooms = [];
    for (let i = 0; i < n; i++) {
      const [w, h] = sizes[Math.min(i, sizes.length - 1)];
      const cx0 = first + i * spacing + (i === n - 1 ? 4 : 0);
      const cy0 = 22 + Math.round(r() * 76);
      const x = Math.max(2, Math.min(W - w - 2, Math.trunc(cx0 - w / 2)));
      const y = Math.max(3, Math.min(H - h - 3, Math.trunc(cy0 - h / 2)));
      rooms.push({ x, y, w, h, cx: x + Math.floor(w / 2), cy: y + Math.floor(h / 2) });
    }
    const path = [entrance];
    const segEnd = [];
    for (const room of rooms) {
      const [lx, ly] = path[path.length - 1];
      const mx = Math.floor((lx + room.cx) / 2);
      path.push([mx, ly], [mx, room.cy], [room.cx, room.cy]);
      segEnd.push(path.length - 1);
    }
    const floor = new Uint8Array(W * H);
    const fill = (x0, y0, x1, y1) => {
      for (let y = Math.max(0, y0); y <= Math.min(H - 1, y1); y++) for (let x = Math.max(0, x0); x <= Math.min(W - 1, x1); x++) floor[y * W + x] = 1;
    };
    for (const room of rooms) fill(room.x, room.y, room.x + room.w - 1, room.y + room.h - 1);
    for (let k = 1; k < path.length; k++) {
      const [ax, ay] = path[k - 1];
      const [bx, by] = path[k];
      fill(Math.min(ax, bx) - 2, Math.min(ay, by) - 2, Math.max(ax, bx) + 1, Math.max(ay, by) + 1);
    }
    const deco = [];
    for (const room of rooms) {
      for (let k = 0; k < 5; k++) {
        const x = room.x + 2 + Math.floor(r() * (room.w - 4));
        const y = room.y + 2 + Math.floor(r() * (room.h - 4));
        deco.push([x, y]);
      }
    }
    const noise = new Float64Array(W * H);
    for (let i = 0; i < W * H; i++) noise[i] = r();
    return { id, n, raid, rooms, path, segEnd, floor, deco, noise, ground: null };
  }

  const layouts = new Map();
  function layout(id, n) {
    const key = id + '/' + n;
    if (!layouts.has(key)) layouts.set(key, makeLayout(id, n));
    return layouts.get(key);
  }

  // Length along the path up to point k (horizontal plus vertical lengths).
  function pathLen(path, k) {
    let d = 0;
    for (let i = 1; i <= Math.min(k, path.length - 1); i++) d += Math.abs(path[i][0] - path[i - 1][0]) + Math.abs(path[i][1] - path[i - 1][1]);
    return d;
  }

  // The point at length d along the path; the last point beyond its end.
  function pathAt(path, d) {
    let left = Math.max(0, d);
    for (let i = 1; i < path.length; i++) {
      const [ax, ay] = path[i - 1];
      const [bx, by] = path[i];
      const len = Math.abs(bx - ax) + Math.abs(by - ay);
      if (left <= len && len > 0) {
        const t = left / len;
        return [ax + (bx - ax) * t, ay + (by - ay) * t];
      }
      left -= len;
    }
    return path[path.length - 1].slice();
  }

  // ---------------------------------------------------------------------------
  // Pixels
  // ---------------------------------------------------------------------------

  const shade = (c, f) => [Math.round(c[0] * f), Math.round(c[1] * f), Math.round(c[2] * f)];
  const mixed = (a, b, t) => [Math.round(a[0] * (1 - t) + b[0] * t), Math.round(a[1] * (1 - t) + b[1] * t), Math.round(a[2] * (1 - t) + b[2] * t)];

  function put(data, x, y, c) {
    x = Math.round(x);
    y = Math.round(y);
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    const i = 4 * (y * W + x);
    data[i] = c[0];
    data[i + 1] = c[1];
    data[i + 2] = c[2];
    data[i + 3] = 255;
  }

  function blend(data, x, y, c, a) {
    x = Math.round(x);
    y = Math.round(y);
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    const i = 4 * (y * W + x);
    put(data, x, y, mixed([data[i], data[i + 1], data[i + 2]], c, a));
  }

  const WALL_NEAR = [[1, 0], [-1, 0], [0, 1], [0, -1], [1, 1], [-1, -1], [0, 2]];

  // Floor with tile joints, walls along it, rock elsewhere, and the decor:
  // the same for every frame of a place, so it is made once.
  function groundOf(lay) {
    if (lay.ground) return lay.ground;
    const th = themeOf(lay.id);
    const data = new Uint8ClampedArray(W * H * 4);
    const floorAt = (x, y) => x >= 0 && y >= 0 && x < W && y < H && lay.floor[y * W + x] === 1;
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const nz = lay.noise[y * W + x];
        let c;
        if (floorAt(x, y)) {
          c = shade(th.floor, (0.88 + 0.16 * nz) * (x % 6 === 0 || y % 5 === 0 ? 0.9 : 1));
        } else if (WALL_NEAR.some(([dx, dy]) => floorAt(x + dx, y + dy))) {
          c = shade(th.wall, 0.9 + 0.2 * nz);
        } else {
          c = shade(th.rock, 0.8 + 0.4 * nz);
        }
        put(data, x, y, c);
      }
    }
    for (const [x, y] of lay.deco) blend(data, x, y, th.accent, 0.8);
    lay.ground = data;
    return data;
  }

  // A member: head, 3 × 3 body, legs and the held item with its tip; lying
  // down, a 4-pixel line on the ground.
  function figure(data, x, y, cls, o) {
    const look = LOOK[cls] || LOOK.blade;
    if (o.down) {
      put(data, x, y + 3, look.head);
      for (let k = 1; k < 4; k++) put(data, x + k, y + 3, look.body);
      return;
    }
    put(data, x + 1, y - 1, look.head);
    for (let dy = 0; dy < 3; dy++) for (let dx = 0; dx < 3; dx++) put(data, x + dx, y + dy, look.body);
    if (!o.lift || o.lift % 2 === 0) put(data, x, y + 3, LEGS);
    if (!o.lift || o.lift % 2 === 1) put(data, x + 2, y + 3, LEGS);
    for (const [dx, dy] of look.item) put(data, x + dx, y + dy, look.ic);
    if (look.tip) put(data, x + look.item[0][0], y + look.item[0][1] - 1, look.tip);
  }

  const enemySpot = (room, boss) => [room.x + room.w - (boss ? 9 : 7), room.cy];

  function boss(data, x, y, i, final, th, t) {
    const s = final ? 1.3 : 1;
    const c = final ? FINAL_BOSS : shade(th.enemy, 0.8);
    const up = Math.sin(t / 180 + i) > 0 ? 1 : 0;
    y -= up;
    for (let dy = -6; dy <= 4; dy++) {
      const w = dy <= -4 ? 1 : dy >= 3 ? 2 : 3;
      for (let dx = -3; dx <= 3; dx++) if (Math.abs(dx) <= (w * s) / 1.3 + 0.5) put(data, x + dx, y + dy, c);
    }
    put(data, x - 1, y - 5, EYE);
    put(data, x + 1, y - 5, EYE);
    for (const dx of [-2, 0, 2]) put(data, x + dx, y - 8, GOLD);
    for (let dx = -2; dx <= 2; dx++) put(data, x + dx, y - 7, GOLD);
  }

  const IMP = [[0, -2], [-1, -1], [0, -1], [1, -1], [0, 0], [-1, 1], [1, 1]];
  function pack(data, x, y, th, t) {
    for (let k = 0; k < 3; k++) {
      const fx = x - 4 * k;
      const fy = y + (k % 2 ? 3 : -2) + (Math.sin(t / 150 + k) > 0 ? 1 : 0);
      for (const [dx, dy] of IMP) put(data, fx + dx, fy + dy, th.enemy);
      blend(data, fx, fy - 2, EYE, 0.5);
    }
  }

  function enemies(data, lay, view, th, t) {
    const types = encTypes(lay.n);
    lay.rooms.forEach((room, i) => {
      const isBoss = types[i] !== 'trash';
      const [x, y] = enemySpot(room, isBoss);
      if (view.results[i] === true) {
        put(data, x - 2, y + 2, BONE);
        put(data, x - 1, y + 3, BONE);
        put(data, x + 1, y + 2, BONE);
        if (isBoss) {
          for (let dx = 0; dx < 3; dx++) for (let dy = 0; dy < 2; dy++) put(data, x + 1 + dx, y - 1 + dy, CHEST);
          put(data, x + 2, y - 1, GOLD);
        }
      } else if (isBoss) {
        boss(data, x, y, i, types[i] === 'final', th, t);
      } else {
        pack(data, x, y, th, t);
      }
    });
  }

  // Encounter kinds by room: packs and bosses in turn, the last the final boss.
  function encTypes(n) {
    const out = [];
    for (let i = 0; i < n; i++) out.push(i === n - 1 ? 'final' : i % 2 ? 'boss' : 'trash');
    return out;
  }

  // Left edge of the enemies in a room: a boss 3 pixels left of its spot, a
  // pack of three 4 apart one more.
  const enemyLeft = (room, isBoss) => enemySpot(room, isBoss)[0] - (isBoss ? 3 : 9);

  // Member k of `count` fighting in a raid room: four abreast, 3 pixels apart,
  // from 2 in and 4 down. Where twenty in that formation would leave the room
  // or stand on the enemies, the ranks close up to fit between the room's left
  // wall and the enemies (never narrower than half the room), top to bottom.
  function raidSpot(room, isBoss, k, count) {
    const cols = 4;
    const rows = Math.ceil(count / cols);
    const right = Math.max(room.x + Math.ceil(room.w / 2), enemyLeft(room, isBoss) - 2);
    const bottom = room.y + room.h - 4;
    const col = k % cols;
    const row = Math.floor(k / cols);
    if (room.x + 2 + 3 * (cols - 1) + 2 <= right && room.y + 4 + 3 * (rows - 1) <= bottom) {
      return [room.x + 2 + 3 * col, room.y + 4 + 3 * row];
    }
    const left = room.x + 1;
    const top = room.y + 2;
    const dx = Math.min(3, (right - 2 - left) / (cols - 1));
    const dy = rows > 1 ? Math.min(3, (bottom - top) / (rows - 1)) : 0;
    return [left + Math.round(dx * col), top + Math.round(dy * row)];
  }

  // Where the party stands this frame: the leader's length along the path,
  // whether it fights, and each member's position.
  function partyPlace(lay, view) {
    const step = Math.max(0, Math.min(lay.n - 1, view.step | 0));
    const start = step > 0 ? pathLen(lay.path, lay.segEnd[step - 1]) : 0;
    const goal = pathLen(lay.path, lay.segEnd[step]);
    const running = !!view.running;
    const fighting = running && view.segP >= 0.7;
    const lead = running ? start + (goal - start) * Math.min(1, view.segP / 0.7) : goal;
    const room = lay.rooms[step];
    const inRoom = fighting || (!running && view.lost);
    const gap = lay.raid ? 3 : 5;
    const isBoss = encTypes(lay.n)[step] !== 'trash';
    const count = (view.party || []).length;
    const spots = (view.party || []).map((m, k) => {
      if (inRoom) {
        if (lay.raid) return raidSpot(room, isBoss, k, count);
        return [room.x + 3 + 4 * (k % 2) + 3 * Math.floor(k / 2), room.cy - 5 + ((3 * k) % 10)];
      }
      const [px, py] = pathAt(lay.path, lead - k * gap);
      return [Math.round(px) - 1, Math.round(py) - 2];
    });
    return { step, lead, fighting, inRoom, room, spots, leader: pathAt(lay.path, lead) };
  }

  function fightMarks(data, lay, view, at, t) {
    const types = encTypes(lay.n);
    const [ex, ey] = enemySpot(at.room, types[at.step] !== 'trash');
    (view.party || []).forEach((m, k) => {
      const [x, y] = at.spots[k];
      const turn = t / 400 + 0.37 * k;
      const phase = turn - Math.floor(turn);
      if (m.role === 'dps') {
        const c = SHOT[m.cls] || SHOT.other;
        put(data, x + 1 + (ex - x - 1) * phase, y + (ey - 2 - y) * phase - Math.sin(Math.PI * phase) * 6, c);
      } else if (m.role === 'heal' && phase < 0.5) {
        const cycle = Math.floor(turn);
        for (let j = 0; j < 3; j++) {
          const h = FA.hash(k, cycle, j);
          put(data, at.room.x + 1 + (h % (at.room.w - 2)), at.room.y + 1 + ((h >>> 8) % (at.room.h - 2)), SPARK);
        }
      } else if (m.role === 'tank' && phase < 0.2) {
        put(data, x + 1, y - 2, FLASH);
      }
    });
  }

  // ---------------------------------------------------------------------------
  // Fog
  // ---------------------------------------------------------------------------

  const SEEN_R = 12;
  const torchRadius = (focus) => 14 + 8 * Math.max(0, Math.min(1, focus || 0));

  // The offsets within SEEN_R of a point, stamped once per path point.
  const SEEN_DISC = [];
  for (let dy = -SEEN_R; dy <= SEEN_R; dy++) for (let dx = -SEEN_R; dx <= SEEN_R; dx++) if (dx * dx + dy * dy <= SEEN_R * SEEN_R) SEEN_DISC.push([dx, dy]);
  const light = new Float32Array(W * H);

  // What the party has seen changes only when the leader passes another path
  // point or a room is reached, so the last one is kept.
  const seenKept = { key: '', light: new Float32Array(W * H) };
  function seenOf(lay, view, at) {
    const rooms = Math.min(lay.n, view.reached | 0);
    const key = [lay.id, lay.n, Math.floor(at.lead / 3), rooms, at.fighting ? at.step : -1].join();
    if (seenKept.key === key) return seenKept.light;
    const seen = seenKept.light.fill(0);
    const mark = (x, y) => {
      if (x >= 0 && y >= 0 && x < W && y < H) seen[y * W + x] = 0.5;
    };
    // Path points every 3 pixels lie on whole pixels: the path runs along rows and columns.
    for (let d = 0; d <= at.lead; d += 3) {
      const [x, y] = pathAt(lay.path, d);
      for (const [dx, dy] of SEEN_DISC) mark(x + dx, y + dy);
    }
    lay.rooms.forEach((room, i) => {
      if (i >= rooms && !(i === at.step && at.fighting)) return;
      for (let y = room.y - 2; y < room.y + room.h + 2; y++) for (let x = room.x - 2; x < room.x + room.w + 2; x++) mark(x, y);
    });
    seenKept.key = key;
    return seen;
  }

  // Brightness per pixel: 1 lit, fading to 0.5 at the torch's rim; 0.5 seen; 0 dark.
  function lightOf(lay, view, at) {
    if (!view.running && !view.lost) return light.fill(0.5);
    light.set(seenOf(lay, view, at));
    const raise = (x, y, b) => {
      if (x >= 0 && y >= 0 && x < W && y < H && light[y * W + x] < b) light[y * W + x] = b;
    };
    if (view.running) {
      const r = torchRadius(view.focus);
      const [cx, cy] = at.leader;
      for (let y = Math.floor(cy - r); y <= Math.ceil(cy + r); y++) {
        for (let x = Math.floor(cx - r); x <= Math.ceil(cx + r); x++) {
          const d = Math.sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
          if (d <= r) raise(x, y, Math.max(0.5, Math.min(1, 1 - (d - r + 4) / 8)));
        }
      }
    }
    return light;
  }

  function applyFog(data, light) {
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const p = y * W + x;
        let b = light[p];
        if (b >= 1) continue;
        if (b === 0 && (x + y) % 2 === 1) {
          const near = (x > 0 && light[p - 1] > 0) || (x < W - 1 && light[p + 1] > 0) ||
            (y > 0 && light[p - W] > 0) || (y < H - 1 && light[p + W] > 0);
          if (near) b = 0.18;
        }
        const i = 4 * p;
        data[i] = Math.round(data[i] * b);
        data[i + 1] = Math.round(data[i + 1] * b);
        data[i + 2] = Math.round(data[i + 2] * Math.min(1, 1.1 * b));
      }
    }
  }

  // ---------------------------------------------------------------------------
  // Framing
  // ---------------------------------------------------------------------------

  // The part of the picture shown at `aspect` (width ÷ height): after the run
  // the whole dungeon, centred and letterboxed; during it a window that
  // follows the leader, the camera `cam` easing towards it each frame.
  function frameRect(view, aspect, leader, cam) {
    const a = Math.max(0.5, aspect > 0 ? aspect : W / H);
    if (!view.running) {
      if (a >= W / H) {
        const w = Math.round(H * a);
        return { x: Math.round((W - w) / 2), y: 0, w, h: H };
      }
      const h = Math.round(W / a);
      return { x: 0, y: Math.round((H - h) / 2), w: W, h };
    }
    let h = 70;
    let w = Math.min(W, Math.round(70 * a));
    if (w >= W) h = Math.min(H, Math.round(W / a));
    const tx = Math.max(0, Math.min(W - w, leader[0] - w / 2));
    const ty = Math.max(0, Math.min(H - h, leader[1] - h / 2));
    if (cam.place !== view.place || !Number.isFinite(cam.x) || !Number.isFinite(cam.y)) {
      cam.x = tx;
      cam.y = ty;
      cam.place = view.place;
    } else {
      cam.x += (tx - cam.x) * 0.15;
      cam.y += (ty - cam.y) * 0.15;
    }
    return { x: Math.round(cam.x), y: Math.round(cam.y), w, h };
  }

  // One frame of the dungeon for `view` (see the page's dungeonView) at page
  // time t: { w, h, data (RGBA of the whole dungeon), frame (the part to show) }.
  // `cam` carries the camera from frame to frame; `out` may be reused.
  function drawDungeon(view, t, aspect, cam, out) {
    const lay = layout(view.place, view.n);
    const th = themeOf(view.place);
    const data = out && out.length === W * H * 4 ? out : new Uint8ClampedArray(W * H * 4);
    data.set(groundOf(lay));
    const at = partyPlace(lay, view);
    // In a raid room the closed ranks reach the enemies, who are drawn in
    // front so that the pack or the boss stays in sight.
    const front = lay.raid && at.inRoom;
    if (!front) enemies(data, lay, view, th, t);
    const walking = view.running && !at.fighting;
    const lift = walking ? Math.floor(t / 160) : 0;
    (view.party || []).forEach((m, k) => {
      const [x, y] = at.spots[k];
      figure(data, x, y, m.cls, { down: !view.running && view.lost, lift: walking ? 1 + ((lift + k) % 2) : 0 });
    });
    if (front) enemies(data, lay, view, th, t);
    if (at.fighting) fightMarks(data, lay, view, at, t);
    applyFog(data, lightOf(lay, view, at));
    return { w: W, h: H, data, frame: frameRect(view, aspect, at.leader, cam || {}) };
  }

  const api = { W, H, THEME, LOOK, layout, pathLen, pathAt, torchRadius, frameRect, drawDungeon, encTypes };
  FA.dungeon = api;
  return api;
});

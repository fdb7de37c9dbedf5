// Animals of the scene: the free meadow spots found with the unmoving layer,
// hares and deer on them, ducks and skaters on the moat, birds and fireflies,
// the courtyard pet and the fountains' spray. Places are world units.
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

  const { hash, W } = FA;

  // Deer come from one of four directions, 10 units away.
  const DEER_FROM = [[1, 0.3], [-1, -0.3], [0.4, 1], [-0.4, -1]];

  // Pets as critter columns, back to front, each bottom up.
  const PETS = {
    'p-goose': [['', 'cl1'], ['cl1', 'cl1'], ['cl1', 'cl1', 'cl1'], ['', '', 'cl1', 'au']],
    'p-pig': [['pg0', 'pg1'], ['pg0', 'pg1'], ['pg0', 'pg1'], ['', 'pg1']],
    'p-goat': [['gt0', 'gt1'], ['gt0', 'gt1'], ['gt0', 'gt1', 'w0'], ['', 'gt1']],
    'p-dog': [['', 'dg1', 'dg1'], ['dg0', 'dg1'], ['dg0', 'dg1'], ['dg0', 'dg1', 'dg1']],
    'p-cat': [['', '', 'ct1'], ['ct0', 'ct1'], ['ct0', 'ct1', 'ct1']],
    'p-peacock': [['pc0', 'pc1', 'pc2', 'pc1'], ['', 'pc0', 'pc2'], ['b1', 'b1'], ['', 'b1', 'b2']],
    'p-stag': [['cl1', 'cl1'], ['cl1', 'cl1'], ['cl1', 'cl1'], ['cl1', 'cl1', 'cl1', 'h2'], ['', '', 'cl1', 'h2']],
    'p-unicorn': [['', 'un1'], ['un0', 'un0'], ['un0', 'un0'], ['un0', 'un0', 'un1'], ['', '', 'un0', 'au']],
    'p-dragon': [['', 'drg1'], ['drg0', 'drg1'], ['drg0', 'drg1', 'drg1'], ['', 'drg0', 'drg1']],
  };
  const BOBBING = new Set(['p-dragon', 'p-unicorn']);

  // ---------------------------------------------------------------------------
  // Places
  // ---------------------------------------------------------------------------

  // Hares and deer come out only when no battle plays and no wave is close.
  function calm(view) {
    const battle = view.anim && view.anim.type === 'wave';
    const near = view.approach && view.approach.p > 0.6;
    return !battle && !near;
  }

  const hareCount = (spots) => (spots.length ? Math.min(4, 1 + Math.floor(spots.length / 8)) : 0);

  function harePlace(i, k) {
    return [0.35 * ((hash(i, k, 43) % 7) - 3), 0.35 * ((hash(i, k, 44) % 7) - 3)];
  }

  // Hare i sits at a place near its spot and hops to the next each cycle.
  function hares(spots, frame) {
    const out = [];
    for (let i = 0; i < hareCount(spots); i++) {
      const [sx, sy] = spots[hash(i, 7, 41) % spots.length];
      const P = 50 + (hash(i, 1, 42) % 40);
      const f = frame + 37 * i;
      const k = Math.floor(f / P);
      const into = f % P;
      const [ax, ay] = harePlace(i, k);
      const [bx, by] = harePlace(i, k + 1);
      const hopping = into >= P - 6;
      const q = hopping ? (into - (P - 6)) / 6 : 0;
      out.push({
        x: sx + ax + (bx - ax) * q,
        y: sy + ay + (by - ay) * q,
        z: Math.sin(q * Math.PI) * 0.8,
        right: bx - by - (ax - ay) >= 0,
        earsDown: hopping || Math.floor(f / 8) % 3 === 0,
      });
    }
    return out;
  }

  // The deer of this 90 s cycle, or null while none is about.
  function deer(spots, frame) {
    if (!spots.length) return null;
    const c = Math.floor(frame / 900);
    const f = frame % 900;
    if (f >= 420) return null;
    const [sx, sy] = spots[hash(c, 2, 45) % spots.length];
    const [dx, dy] = DEER_FROM[hash(c, 3, 46) % 4];
    const len = Math.hypot(dx, dy);
    const ux = -dx / len;
    const uy = -dy / len;
    let along = 0;
    if (f < 180) along = -10 + (10 * f) / 180;
    else if (f >= 240) along = (10 * (f - 240)) / 180;
    return {
      x: sx + ux * along, y: sy + uy * along, ux, uy,
      right: ux - uy >= 0, grazing: f >= 180 && f < 240, fawn: hash(c, 4, 47) % 2 === 1,
    };
  }

  // A point on the square ring round the castle at share s of its round:
  // the front from left to right, the right side to the back, the back from
  // right to left, the left side to the front.
  function ringPoint(half, s) {
    const d = (((s % 1) + 1) % 1) * 4;
    const a = 40 - half;
    const b = 40 + half;
    const side = Math.min(3, Math.floor(d));
    const k = d - side;
    if (side === 0) return { x: a + (b - a) * k, y: b, side };
    if (side === 1) return { x: b, y: b - (b - a) * k, side };
    if (side === 2) return { x: b - (b - a) * k, y: a, side };
    return { x: a, y: a + (b - a) * k, side };
  }

  const onBridge = (p) => p.x > 40 && Math.abs(p.y - 40) < 2.3;

  function skaters(half, frame) {
    const out = [];
    for (let i = 0; i < 3; i++) {
      const p = ringPoint(half, 0.007 * frame + 0.09 * i + (i === 2 ? 0.5 : 0));
      if (!onBridge(p)) out.push({ ...p, body: ['p0', 'p2', 'p3'][i] });
    }
    return out;
  }

  function ducks(half, frame) {
    const out = [];
    for (let i = 0; i < 3; i++) {
      const p = ringPoint(half, 0.004 * frame + 0.07 * i + (i === 2 ? 0.45 : 0));
      if (onBridge(p)) continue;
      out.push({ ...p, right: p.side <= 1, ripple: Math.floor(frame / 8) % 4 === i, head: i % 2 ? 'dk1' : 'dk0' });
    }
    return out;
  }

  // ---------------------------------------------------------------------------
  // Meadow spots, found once with the unmoving layer
  // ---------------------------------------------------------------------------

  function onWay(L, x, y) {
    const road = x > 40 + L.inner - 1 && Math.abs(y - 40) < 2.3;
    const lane = Math.abs(x - L.lane) < 1.2 && y > 40 && y < L.street + 1;
    const street = Math.abs(y - L.street) < 1.2 && x > 40 - L.streetEnd && x < L.lane + 1;
    return road || lane || street;
  }

  const inRect = (x, y, x0, y0, x1, y1) => x >= x0 && x <= x1 && y >= y0 && y <= y1;

  function freeGround(L, x, y) {
    const clear = L.outer + (L.moat ? 7 : 4);
    if (Math.max(Math.abs(x - 40), Math.abs(y - 40)) < clear) return false;
    if (onWay(L, x, y)) return false;
    if (inRect(x, y, -9, L.row - 3, 61, L.row + 21)) return false;
    const g = L.grave;
    if (inRect(x, y, g.x - 1, g.y - 1, g.x + g.w + 1, g.y + g.d + 1)) return false;
    const f = L.field;
    return !inRect(x, y, f.x0 - 1, f.y0 - 1, f.x1 + 1, f.y1 + 1);
  }

  function clearOfBodies(s, px, py) {
    for (let y = py - 4; y <= py + 1; y++) {
      for (let x = px - 2; x <= px + 3; x++) {
        if (x >= 0 && x < W && y >= 0 && y < FA.H && s.f.id[y * W + x]) return false;
      }
    }
    return true;
  }

  FA.step('meadow', (s) => {
    const found = [];
    for (let gx = -20; gx < 110; gx += 2.5) {
      for (let gy = -20; gy < 110; gy += 2.5) {
        const h = hash(Math.trunc(4 * gx), Math.trunc(4 * gy), 31) | 0;
        const x = gx + 0.4 * (h % 5);
        const y = gy + 0.4 * ((h >> 5) % 5);
        if (!freeGround(s.L, x, y)) continue;
        const [sx, sy] = s.at(x, y, 0);
        const px = Math.round(sx);
        const py = Math.round(sy);
        if (px < 6 || px > 184 || py < 10 || py > 116 || !clearOfBodies(s, px, py)) continue;
        found.push({ x, y, d: (sx - W / 2) ** 2 + (1.6 * (sy - FA.H / 2)) ** 2 });
      }
    }
    found.sort((a, b) => a.d - b.d);
    const keep = Math.max(6, Math.ceil(0.4 * found.length));
    s.lists.spots.meadow = found.slice(0, keep).map((p) => [p.x, p.y]);
  });

  // ---------------------------------------------------------------------------
  // Drawing
  // ---------------------------------------------------------------------------

  FA.extend({
    // A critter: columns back to front, centred on the column second from
    // the back, mirrored when it faces left.
    critter(x, y, z, cols, right) {
      cols.forEach((keys, j) => this.mark(x, y, z, keys, right ? j - 1 : 1 - j));
    },
  });

  function drawHare(s, h) {
    const cols = [['', 'cl1'], ['hr0', 'hr1'], ['hr1', 'hr2', h.earsDown ? '' : 'hr0']];
    s.critter(h.x, h.y, h.z, cols, h.right);
  }

  function drawDeer(s, d, frame) {
    const step = Math.floor(frame / 4) % 2;
    const leg = (j) => ((j + step) % 2 ? 'dr0' : '');
    const cols = [[leg(0), 'cl1'], [leg(1), 'dr1'], [leg(2), 'dr1'], [leg(3), 'dr1']];
    cols.push(d.grazing ? ['dr2', 'dr1'] : [leg(4), 'dr1', 'dr2', 'dr0']);
    s.critter(d.x, d.y, 0, cols, d.right);
    if (!d.fawn) return;
    const fx = d.x - 1.6 * d.ux - 0.6 * d.uy;
    const fy = d.y - 1.6 * d.uy + 0.6 * d.ux;
    s.critter(fx, fy, 0, [[leg(1), 'dr2'], [leg(0), 'dr2'], [leg(1), 'dr2', 'dr2']], d.right);
  }

  function moatAnimals(s) {
    const L = s.L;
    if (!L.moat || s.phase === 'night') return;
    const half = (L.moat[0] + L.moat[1]) / 2 + 0.2;
    if (s.winter) {
      for (const k of skaters(half, s.frame)) {
        s.person(k.x, k.y, 0, k.body);
        const [px, py] = s.at(k.x, k.y, 0);
        s.dot(px + (k.side <= 1 ? -2 : 2), py, 'ic2');
      }
      return;
    }
    for (const d of ducks(half, s.frame)) {
      s.critter(d.x, d.y, 0, [['dk0'], ['dk0', d.head]], d.right);
      if (d.ripple) {
        const [px, py] = s.at(d.x, d.y, 0);
        s.dot(px + (d.right ? -2 : 2), py, 'b3');
      }
    }
  }

  function drawBirds(s) {
    const flight = FA.sky.birds(s.frame);
    if (!flight) return;
    for (const b of flight) {
      const wing = b.y - (b.flap ? 1 : 0);
      s.dot(b.x, b.y, 'bird');
      s.dot(b.x - 1, wing, 'bird');
      s.dot(b.x + 1, wing, 'bird');
      s.tint(b.x + 6, b.y + 14, 'shade', 0.3);
    }
  }

  function drawFireflies(s, spots) {
    for (const f of FA.sky.fireflies(spots, s.frame)) {
      if (f.dark) continue;
      const [px, py] = s.at(f.spot[0], f.spot[1], 1.2);
      s.dot(px + f.dx, py + f.dy, 'fly');
      s.glow(px + f.dx, py + f.dy, 2, 0.25, 'fly');
    }
  }

  FA.step('animals', (s) => {
    const spots = s.lists.spots.meadow || [];
    if (calm(s.view)) {
      for (const h of hares(spots, s.frame)) drawHare(s, h);
      const d = s.phase === 'night' ? null : deer(spots, s.frame);
      if (d) drawDeer(s, d, s.frame);
    }
    moatAnimals(s);
    if (s.phase !== 'night') drawBirds(s);
    if (s.phase !== 'day' && !s.winter) drawFireflies(s, spots);
  });

  // The pet walks the courtyard path; the baby dragon breathes fire, the
  // unicorn sparkles, the gingerbread man waves.
  FA.step('pet', (s) => {
    const id = s.view.deco && s.view.deco.pet;
    const path = s.lists.pen;
    if (!path || !(PETS[id] || id === 'c-ginger')) return;
    const f = s.frame;
    const walk = FA.people.walk;
    const [x, y] = walk(path, f * 0.05);
    const [ax] = s.at(x, y, 0);
    const [bx, by] = walk(path, f * 0.05 + 0.5);
    const right = s.at(bx, by, 0)[0] >= ax;
    if (id === 'c-ginger') {
      s.person(x, y, 0, 'gb0', 'gb0');
      if (Math.floor(f / 4) % 2) s.mark(x, y, 0, ['', '', 'gb1'], right ? 1 : -1);
      return;
    }
    const z = BOBBING.has(id) ? Math.max(0, Math.sin(f / 6)) * 0.4 : 0;
    const [px, py] = s.at(x, y, 0);
    s.tint(px, py + 1, 'shade', 0.3);
    s.critter(x, y, z, PETS[id], right);
    const dir = right ? 1 : -1;
    const [hx, hy] = s.at(x, y, z);
    if (id === 'p-dragon' && f % 60 < 8) {
      const [, my] = s.at(x, y, z + 1.2);
      for (let k = 0; k < 3; k++) s.dot(hx + dir * (3 + k), my, k === 0 ? 'f3' : 'f2');
    }
    if (id === 'p-unicorn' && f % 30 < 4) {
      s.dot(hx + dir * 3 + (Math.floor(f / 2) % 2 ? 1 : -1), hy - 5, 'g2');
    }
  });

  FA.step('spray', (s) => {
    if (s.winter) return;
    for (const [x, y, z] of s.lists.spots.fountains || []) {
      const [px, py] = s.at(x, y, z);
      for (let i = 0; i < 6; i++) {
        const p = ((s.frame + 5 * i) % 14) / 14;
        s.dot(px + ((i % 3) - 1) * 3 * p, py - (3 * Math.sin(p * Math.PI) + 1), p < 0.5 ? 'b3' : 'b2');
      }
    }
  });

  FA.animals = { DEER_FROM, PETS, calm, hareCount, hares, deer, ringPoint, skaters, ducks, freeGround };
});

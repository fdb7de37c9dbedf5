// Waves and battle in the scene: the enemies' camp creeping up the road, the
// three-second battle before the gate (enemies, sortie, arrows, stones, clash,
// the Champion, the own dead, the gate's flash) and the blood before the gate
// with the gravediggers. The functions above the drawing steps only compute
// places and counts, so they can be checked without a picture.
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

  const { hash, noise, mix } = FA;
  const round = FA.rnd;

  // Melee kinds in the order they fill the sortie, with body and head colours.
  const MELEE = [
    { id: 'paladin', body: 'pal', head: 'au' },
    { id: 'knight', body: 'kni', head: 's4' },
    { id: 'spear', body: 'spe', head: 's3' },
    { id: 'militia', body: 'mil', head: 's3' },
  ];

  // Enemy sprites as columns of keys bottom up; `dx` is the column's pixel
  // offset from the feet, `up` how many pixels above the ground it starts.
  const ENEMY = {
    goblin: [
      { dx: 0, up: 0, keys: ['out', 'gob0', 'gob1'] },
      { dx: 1, up: 2, keys: ['eye'] },
      { dx: -1, up: 1, keys: ['w1', 'w1', 'w2'] },
    ],
    boss: [
      { dx: 0, up: 0, keys: ['out', 'boss', 'boss', 'boss', 'boss', 'eye'] },
      { dx: 1, up: 0, keys: ['', 'boss', 'boss', 'boss'] },
      { dx: -1, up: 2, keys: ['w0', 'w0', 'w0', 'w1'] },
    ],
    frost: [
      { dx: 0, up: 0, keys: ['out', 'fk0', 'fk0', 'fk1', 'fk1', 'au'] },
      { dx: 1, up: 0, keys: ['fk0', 'fk1', 'fk1', 'b3', 'au'] },
      { dx: -1, up: 2, keys: ['w0', 'w0', 'w0', 'fk1', 'fk1'] },
    ],
  };

  const STANDARD = { frost: 'fk0', boss: 'boss', goblin: 'gob0' };

  // Where the fight stands on the road, in units east of the gate spot: the
  // enemies' line, where they march in from, and where the two lines meet.
  // Far enough out that the sortie, the arrows and the fallen have room
  // between the gate and the enemy, on the stretch of road the camera shows.
  const LINE = 7;
  const MARCH = 24;
  const MEET = 6;

  // How many of a kind to show for k troops: grows with the logarithm.
  function many(k, f, max) {
    if (!(k > 0)) return 0;
    return Math.min(max, Math.max(1, round(1 + f * Math.log2(1 + k / 4))));
  }

  // Troops per unit id; a view without `units` counts all troops as militia.
  function unitCounts(view) {
    if (view.units && typeof view.units === 'object') return view.units;
    return { militia: Math.max(0, view.troops | 0) };
  }

  function meleeCount(units) {
    let n = 0;
    for (const m of MELEE) n += Math.max(0, units[m.id] | 0);
    return n;
  }

  // The camp on the road while a wave draws near (share p of its interval).
  function camp(approach, gx) {
    if (!approach || !(approach.p >= 0.35)) return null;
    const f = Math.min(1, (approach.p - 0.35) / 0.65);
    const x0 = gx + 30 - 20 * f;
    const lead = approach.boss ? (approach.frost ? 'frost' : 'boss') : 'goblin';
    const enemies = [];
    const n = 3 + round(6 * f);
    for (let i = 0; i < n; i++) {
      enemies.push({
        x: x0 + 1.3 * (i % 4) + 0.6 * Math.floor(i / 4),
        y: 38.5 + ((5 * i) % 7) / 2,
        kind: i === 0 ? lead : 'goblin',
      });
    }
    const standard = approach.boss || f > 0.5 ? { x: x0 - 0.5, y: 39, key: STANDARD[lead] } : null;
    return { enemies, standard };
  }

  // The enemies of a battle at progress t: advance, jostle, then flee or press.
  function battleEnemies(anim, gx, frame) {
    const t = anim.t;
    const n = anim.boss ? 6 : 9;
    const lead = anim.boss ? (anim.frost ? 'frost' : 'boss') : 'goblin';
    const out = [];
    for (let i = 0; i < n; i++) {
      const px = gx + LINE + 1.3 * (i % 3);
      const sx = gx + MARCH + 1.3 * (i % 4);
      const y = 38.4 + 0.55 * ((5 * i) % 7);
      const kind = i === 0 ? lead : 'goblin';
      // Every third falls on a won battle and stays where it fell.
      if (anim.won && i % 3 === 2 && t >= 0.6) {
        out.push({ x: px, y, kind, fallen: true });
        continue;
      }
      let x;
      if (t < 0.35) x = sx + (px - sx) * (t / 0.35);
      else if (t < 0.8) x = px - 0.5 * (Math.floor((frame + i) / 2) % 2);
      else x = px + (anim.won ? 40 : -8) * Math.min(1, (t - 0.8) / 0.2);
      out.push({ x, y, kind });
    }
    return out;
  }

  function sortieShare(t) {
    return Math.max(0, Math.min(1, (t - 0.3) / 0.15));
  }

  const fighting = (t) => t >= 0.3 && t <= 0.85;

  // The foot soldiers who pour out of the gate, their looks in melee order.
  function sortie(units, t, gx) {
    if (!fighting(t)) return [];
    const melee = meleeCount(units);
    const m = many(melee, 1.6, 12);
    const looks = [];
    for (const kind of MELEE) {
      const take = round((Math.max(0, units[kind.id] | 0) / Math.max(1, melee)) * m);
      for (let j = 0; j < take && looks.length < m; j++) looks.push(kind);
    }
    while (looks.length < m) looks.push(MELEE[3]);
    const q = sortieShare(t);
    return looks.map((kind, i) => ({
      x: gx - 1 + q * (MEET - 1.5 + 0.9 * (i % 3)),
      y: 38 + 1.1 * (i % 4) + 0.4 * Math.floor(i / 4),
      body: kind.body,
      head: kind.head,
    }));
  }

  // Catapult stones in flight: from inside the walls to among the enemies.
  function stones(units, frame, gx) {
    const n = many(Math.max(0, units.catapult | 0), 1, 4);
    const out = [];
    for (let i = 0; i < n; i++) {
      out.push({
        q: ((frame + 9 * i) % 18) / 18,
        from: [37 + i, 38 + i, 2],
        to: [gx + LINE + 1 + ((3 * i) % 5), 39 + i, 0],
      });
    }
    return out;
  }

  // The height arrows leave from: the outer walk where the castle has two,
  // since the archers there stand nearest the enemy.
  function wallHeight(patrol) {
    if (!patrol) return 3;
    return patrol.outer ? patrol.outer.z : patrol.z;
  }

  function arrows(units, frame, gx, patrol) {
    const n = many(Math.max(0, units.archer | 0), 2.5, 16);
    const z = wallHeight(patrol) + 1;
    const out = [];
    for (let i = 0; i < n; i++) {
      out.push({
        i,
        q: ((2 * frame + 5 * i + 3 * Math.floor(i / 8)) % 12) / 12,
        from: [gx - 2, 36 + 1.6 * (i % 6), z],
        to: [gx + LINE + 1 + ((3 * i) % 8), 39 + (i % 3), 0],
      });
    }
    return out;
  }

  // Flashing blades where the lines meet, placed by the scene's hash so the
  // same frame always shows the same clash; every other 2-frame step one of
  // them is a hit, a small star that reads at a glance.
  function clash(units, frame) {
    const melee = meleeCount(units);
    if (melee <= 0) return [];
    const n = Math.min(10, 2 + many(melee, 1.2, 8));
    const out = [];
    for (let i = 0; i < n; i++) {
      out.push({
        dx: (hash(i, frame, 69) % 11) - 5,
        dy: (hash(i, frame, 70) % 6) - 3,
        key: (i + frame) % 2 ? 'cl1' : 'f3',
        hit: i < 2 && Math.floor(frame / 2) % 2 === i,
      });
    }
    return out;
  }

  function championAt(t, gx, frame) {
    const step = 0.4 * (Math.floor(frame / 2) % 2);
    return { x: gx + sortieShare(t) * (MEET - 0.5) + step, y: 39.8 };
  }

  // Bodies of the own dead before the gate, coloured by the melee kinds present.
  function ownDead(anim, units) {
    const fallen = anim.fallen | 0;
    if (fallen <= 0 || anim.t < 0.55) return [];
    const present = MELEE.filter((m) => (units[m.id] | 0) > 0).map((m) => m.body);
    if (!present.length) present.push('arc');
    const out = [];
    for (let i = 0; i < Math.min(8, fallen); i++) {
      out.push({
        dx: 3 + 0.9 * (hash(i, 3, 61) % 5),
        y: 38 + 0.5 * (hash(i, 4, 62) % 9),
        body: present[i % present.length],
      });
    }
    return out;
  }

  function gateFlash(anim) {
    if (anim.won || anim.t < 0.8) return 0;
    return 0.5 * Math.max(0, 1 - (anim.t - 0.8) / 0.2);
  }

  // The gravediggers' path from the stain to the graveyard.
  function diggerPath(blood, grave) {
    const [bx, by] = blood;
    return [
      [bx - 1, by + 1],
      [bx + 2, 42.6],
      [grave.x - 1, 42.6],
      [grave.x - 1, grave.y + 2],
      [grave.x + 1.5, grave.y + 2],
    ];
  }

  // ---------------------------------------------------------------------------
  // Drawing
  // ---------------------------------------------------------------------------

  const BLOOD = { day: [128, 22, 26], dusk: [128, 22, 26], night: [70, 14, 22] };
  const FALLEN_KEYS = ['mil', 'spe', 'arc', 'kni'];

  function enemy(s, e) {
    if (e.fallen) {
      // Lying on its back: the body across, the dropped spear beside it.
      s.mark(e.x, e.y, 0, ['gob0']);
      s.mark(e.x, e.y, 0, ['gob1'], 1);
      s.mark(e.x, e.y, 0, ['eye'], 2);
      s.mark(e.x, e.y, 0, ['w1'], -1);
      return;
    }
    for (const col of ENEMY[e.kind]) s.mark(e.x, e.y, 0, Array(col.up).fill('').concat(col.keys), col.dx);
  }

  // A hit where the lines meet: a white star with a hot centre and a glow.
  function hitStar(s, x, y) {
    s.glow(x, y, 3, 0.4, [255, 240, 200]);
    for (const [dx, dy] of [[-1, 0], [1, 0], [0, -1], [0, 1]]) s.dot(x + dx, y + dy, 'cl1');
    s.dot(x, y, 'f3');
  }

  // A screen point along an arc from world point a to world point b.
  function arc(s, a, b, q, height) {
    const [ax, ay] = s.at(a[0], a[1], a[2]);
    const [bx, by] = s.at(b[0], b[1], b[2]);
    return [ax + (bx - ax) * q, ay + (by - ay) * q - height * Math.sin(q * Math.PI)];
  }

  function drawCamp(s, c) {
    if (c.standard) {
      const { x, y, key } = c.standard;
      s.mark(x, y, 0, ['w0', 'w0', 'w0', 'w0', key, key]);
    }
    for (const e of c.enemies) enemy(s, e);
  }

  function drawStones(s, units) {
    for (const st of stones(units, s.frame, s.L.gx)) {
      const [x, y] = arc(s, st.from, st.to, st.q, 16);
      s.dot(x, y, 's4');
      s.dot(x + 1, y, 's3');
      s.dot(x, y + 1, 's3');
      if (st.q > 0.88) {
        const [tx, ty] = s.at(st.to[0], st.to[1], 0);
        const up = Math.round(((st.q - 0.88) / 0.12) * 2);
        for (const [dx, dy] of [[-2, 0], [2, 0], [-1, -1], [1, -1]]) s.dot(tx + dx, ty + dy - up, 'cl1');
      }
    }
  }

  function drawArrows(s, units) {
    const fire = s.phase !== 'day';
    for (const a of arrows(units, s.frame, s.L.gx, s.lists.patrol)) {
      const [x, y] = arc(s, a.from, a.to, a.q, 8);
      const back = (k) => arc(s, a.from, a.to, Math.max(0, a.q - k), 8);
      if (!fire) {
        s.dot(x, y, 'w3');
        const [bx, by] = back(0.06);
        s.dot(bx, by, 's4');
        continue;
      }
      s.glow(x, y, 4, 0.35);
      s.dot(x, y, 'f3');
      const [bx, by] = back(0.06);
      s.dot(bx, by, 'f2');
      if (hash(a.i, s.frame, 63) % 3 !== 0) {
        const [cx, cy] = back(0.12);
        s.dot(cx, cy, 'f1');
      }
      if (a.q > 0.84) {
        const [tx, ty] = s.at(a.to[0], a.to[1], 0);
        s.dot(tx, ty, 'f1');
        s.dot(tx, ty - 1, 'f2');
        s.glow(tx, ty, 5, 0.3);
      }
    }
    if (!fire || !(units.archer > 0)) return;
    const gx = s.L.gx;
    for (let i = 0; i < 4; i++) {
      if (hash(i, Math.floor(s.frame / 2), 66) % 4 === 0) continue;
      const [px, py] = s.at(gx + LINE + (hash(i, 5, 64) % 6), 38 + (hash(i, 6, 65) % 5), 0);
      s.dot(px, py - (hash(i, s.frame, 67) % 2), hash(i, s.frame, 68) % 2 ? 'f2' : 'f1');
    }
  }

  function drawBattle(s, anim) {
    const units = unitCounts(s.view);
    const gx = s.L.gx;
    const foes = battleEnemies(anim, gx, s.frame);
    for (const e of foes) if (e.fallen) enemy(s, e);
    for (const d of ownDead(anim, units)) {
      s.mark(gx + d.dx, d.y, 0, [d.body]);
      s.mark(gx + d.dx, d.y, 0, [d.body], 1);
      s.mark(gx + d.dx, d.y, 0, ['skin'], 2);
    }
    for (const e of foes) if (!e.fallen) enemy(s, e);
    if (fighting(anim.t)) {
      for (const f of sortie(units, anim.t, gx)) s.person(f.x, f.y, 0, f.body, f.head);
      drawStones(s, units);
      drawArrows(s, units);
      const [cx, cy] = s.at(gx + MEET, 40, 1);
      for (const c of clash(units, s.frame)) {
        if (c.hit) hitStar(s, cx + c.dx, cy + c.dy);
        else s.dot(cx + c.dx, cy + c.dy, c.key);
      }
    }
    const flash = gateFlash(anim);
    if (flash > 0) {
      const [fx, fy] = s.at(gx, 40, 2);
      s.glow(fx, fy, 12, flash);
    }
  }

  FA.step('battle', (s) => {
    const anim = s.view.anim;
    if (anim && anim.type === 'wave') drawBattle(s, anim);
    else {
      const c = camp(s.view.approach, s.L.gx);
      if (c) drawCamp(s, c);
    }
  });

  function stain(s, k) {
    const [bx, by] = s.L.blood;
    const r = 2.5 + 4.5 * k;
    const [cx, cy] = s.at(bx, by, 0);
    const reach = Math.ceil(1.5 * s.Z * (r + 1));
    const colour = BLOOD[s.phase];
    const strength = 0.5 + 0.5 * k;
    for (let py = Math.round(cy) - reach; py <= Math.round(cy) + reach; py++) {
      if (py < 0 || py >= FA.H) continue;
      for (let px = Math.round(cx) - reach; px <= Math.round(cx) + reach; px++) {
        if (px < 0 || px >= FA.W || s.f.id[py * FA.W + px]) continue;
        const [x, y] = s.ground(px, py);
        const e = Math.hypot((x - bx) / 1.3, y - by) / r + 0.7 * (noise(x, y, 1.6, 23) - 0.5);
        if (e >= 1) continue;
        const i = py * FA.W + px;
        s.put(i, mix(s.get(i), colour, Math.min(0.62, 1.4 * (1 - e)) * strength));
      }
    }
    return r;
  }

  function diggers(s, k) {
    const g = s.L.grave;
    const path = diggerPath(s.L.blood, g);
    const d = 0.05 * s.frame;
    const [ax, ay] = FA.people.walk(path, d);
    const [bx, by] = FA.people.walk(path, d - 1.4);
    const [px, py] = s.at(ax, ay, 1);
    const [qx, qy] = s.at(bx, by, 1);
    for (let j = 0; j < 3; j++) s.dot(px + ((qx - px) * (j + 1)) / 4, py + ((qy - py) * (j + 1)) / 4, 'w2');
    s.person(ax, ay, 0, 'w1');
    s.person(bx, by, 0, 'w1');
    if (k <= 0.5) return;
    const x = g.x + 1 + 1.3 * (Math.floor(s.frame / 40) % 3);
    s.person(x, g.y + 3.6, 0, 'w1');
    s.mark(x, g.y + 3.6, 0, Math.floor(s.frame / 5) % 2 ? ['', '', 's3'] : ['s3'], 1);
  }

  FA.step('blood', (s) => {
    const k = Math.min(1, Number(s.view.blood) || 0);
    if (!(k > 0)) return;
    const r = stain(s, k);
    const [bx, by] = s.L.blood;
    for (let i = 0; i < Math.ceil(8 * k); i++) {
      const h = hash(i, 3, 57);
      const x = bx + ((h % 100) / 100 - 0.5) * 1.6 * r;
      const y = by + ((((h | 0) >> 8) % 100) / 100 - 0.5) * 0.9 * r;
      const key = FALLEN_KEYS[h % 4];
      s.mark(x, y, 0, [key]);
      s.mark(x, y, 0, [h % 3 === 0 ? 'w0' : key], 1);
      s.mark(x, y, 0, ['skin'], h % 2 ? 2 : -1);
    }
    diggers(s, k);
  });

  FA.battle = {
    MELEE, ENEMY, LINE, MARCH, MEET, many, unitCounts, meleeCount, camp, battleEnemies, sortie,
    stones, arrows, wallHeight, clash, championAt, ownDead, gateFlash, diggerPath, fighting,
  };
});

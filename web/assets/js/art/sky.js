// Sky and weather: birds crossing in a V, fireflies over the meadow, the
// Yule tree's star and lights, snowfall, repair sparks and cloud shadows.
// Positions are pixels unless they are said to be world units.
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

  const { hash, W, H } = FA;

  const SNOW_TONE = { day: [255, 255, 255], dusk: [236, 226, 236], night: [176, 190, 222] };
  const YULE_LIGHTS = ['r2', 'au', 'b2', 'cl1'];
  const CLOUD_SHADE = [10, 30, 40];

  // The flight of birds in this frame, or null between flights.
  function birds(frame) {
    const c = Math.floor(frame / 600);
    const f = frame % 600;
    if (f >= 160) return null;
    const n = 3 + (hash(c, 6, 49) % 3);
    const fromLeft = hash(c, 7, 50) % 2 === 1;
    const y0 = 12 + (hash(c, 5, 48) % 40) - 0.15 * f;
    const lead = fromLeft ? -10 + 1.4 * f : W + 10 - 1.4 * f;
    const back = fromLeft ? -1 : 1;
    const flap = Math.floor(frame / 2) % 2;
    const out = [];
    for (let i = 0; i < n; i++) {
      const k = Math.ceil(i / 2);
      out.push({ x: lead + back * 4 * k, y: y0 + (i % 2 ? -2 : 2) * k, flap });
    }
    return out;
  }

  // Fireflies drift over meadow spots; without a spot there are none.
  function fireflies(spots, frame) {
    if (!spots || spots.length === 0) return [];
    const out = [];
    for (let i = 0; i < 10; i++) {
      out.push({
        spot: spots[hash(i, 8, 51) % spots.length],
        dx: 3 * Math.sin((frame + 13 * i) / 9),
        dy: 2 * Math.cos((frame + 7 * i) / 11),
        dark: hash(i, Math.floor((frame + 5 * i) / 8), 52) % 3 === 0,
      });
    }
    return out;
  }

  // Flakes fall over a band 128 high from 4 above the top, drifting right.
  function snowflakes(frame) {
    const out = [];
    for (let i = 0; i < 90; i++) {
      const big = i % 6 === 0;
      const speed = (big ? 0.5 : 0.25) + 0.05 * (hash(i, 3, 73) % 5);
      const y = ((frame * speed + (hash(i, 2, 72) % 128)) % 128) - 4;
      const drift = (hash(i, 1, 71) % 212) + 2 * Math.sin((frame + 17 * i) / 23) + 0.25 * y;
      out.push({ x: (((drift % 212) + 212) % 212) - 10, y, big });
    }
    return out;
  }

  function clouds(frame) {
    return [0, 1].map((c) => ({ x: ((0.12 * frame + 120 * c) % 292) - 50, y: 25 + 50 * c }));
  }

  FA.step('yule', (s) => {
    const t = s.lists.yule;
    if (!t) return;
    const lit = s.phase !== 'day';
    const [sx, sy] = s.at(t.x, t.y, t.h + 0.3);
    s.dot(sx, sy, 'g2');
    for (const [dx, dy] of [[0, -1], [-1, 0], [1, 0]]) s.dot(sx + dx, sy + dy, 'au');
    if (lit) s.glow(sx, sy, 4, 0.35);
    if (!t.lit) return;
    for (let i = 0; i < 9; i++) {
      const share = (i + 1) / 10;
      const a = 2.4 * i;
      const r = 0.9 * share * 1.6;
      const [px, py] = s.at(t.x + Math.cos(a) * r, t.y + 0.6 * Math.sin(a) * r + 0.5 * r, t.h - share * (t.h - 1.2));
      if ((Math.floor(s.frame / 8) + i) % 4 === 0) continue;
      s.dot(px, py, YULE_LIGHTS[(i + Math.floor(s.frame / 16)) % 4]);
      if (lit) s.glow(px, py, 2, 0.25, YULE_LIGHTS[i % 4]);
    }
  });

  FA.step('snow', (s) => {
    if (!s.winter) return;
    const tone = SNOW_TONE[s.phase];
    for (const f of snowflakes(s.frame)) {
      s.tint(f.x, f.y, tone, f.big ? 0.95 : 0.7);
      if (f.big) s.tint(f.x + 1, f.y, tone, 0.6);
    }
  });

  FA.step('sparks', (s) => {
    const anim = s.view.anim;
    const top = s.lists.top;
    if (!anim || anim.type !== 'repair' || !top) return;
    const [px, py] = s.at(top[0], top[1], top[2]);
    s.dot(px + 1, py + 2, 'f3');
    s.dot(px + 2, py + 1, 'f2');
  });

  // A cloud's shadow fades out toward a ragged rim: the rim moves with the
  // cloud, so the shape holds while it drifts.
  FA.step('clouds', (s) => {
    if (s.phase !== 'day') return;
    for (const c of clouds(s.frame)) {
      const cx = Math.round(c.x);
      for (let y = Math.ceil(c.y - 11); y <= c.y + 11; y++) {
        if (y < 0 || y >= H) continue;
        for (let x = cx - 34; x <= cx + 34; x++) {
          if (x < 0 || x >= W) continue;
          const d = Math.sqrt(((x - c.x) / 28) ** 2 + ((y - c.y) / 9) ** 2);
          const e = d + 0.45 * (FA.noise(x - cx + 100, y + 40 * c.y, 6, 93) - 0.5);
          if (e < 1) s.tint(x, y, CLOUD_SHADE, 0.14 * Math.min(1, (1 - e) / 0.45));
        }
      }
    }
  });

  FA.sky = { SNOW_TONE, birds, fireflies, snowflakes, clouds };
});

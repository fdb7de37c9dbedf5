// Sky and weather of the scene: birds crossing in a V, fireflies over the
// meadow, snowfall, cloud shadows, fire tongues and smoke puffs. Positions are
// pixels unless they are said to be world units.
(function (root) {
  'use strict';

  function art() { return root.FortressArt || require('../fortress-art.js'); }
  const hash = (a, b, c) => art().hash(a, b, c);

  const SNOW_TONE = { day: [255, 255, 255], dusk: [236, 226, 236], night: [176, 190, 222] };

  // The flight of birds in this frame, or null between flights.
  function birds(frame) {
    const c = Math.floor(frame / 600);
    const f = frame % 600;
    if (f >= 160) return null;
    const n = 3 + (hash(c, 6, 49) % 3);
    const fromLeft = hash(c, 7, 50) % 2 === 1;
    const y0 = 12 + (hash(c, 5, 48) % 40) - 0.15 * f;
    const lead = fromLeft ? -10 + 1.4 * f : 202 - 1.4 * f;
    const back = fromLeft ? -1 : 1;
    const flap = Math.floor(frame / 2) % 2;
    const out = [];
    for (let i = 0; i < n; i++) {
      const k = Math.ceil(i / 2);
      const side = i % 2 ? -1 : 1;
      out.push({ x: lead + back * 4 * k, y: y0 + side * 2 * k, flap });
    }
    return out;
  }

  // Fireflies drift over meadow spots; without a spot there are none.
  function fireflies(spots, frame) {
    if (!spots || spots.length === 0) return [];
    const out = [];
    for (let i = 0; i < 10; i++) {
      const spot = spots[hash(i, 8, 51) % spots.length];
      out.push({
        spot,
        dx: 3 * Math.sin((frame + 13 * i) / 9),
        dy: 2 * Math.cos((frame + 7 * i) / 11),
        dark: hash(i, Math.floor((frame + 5 * i) / 8), 52) % 3 === 0,
      });
    }
    return out;
  }

  function snowflakes(frame) {
    const out = [];
    for (let i = 0; i < 90; i++) {
      const big = i % 6 === 0;
      const speed = (big ? 0.5 : 0.25) + 0.05 * (hash(i, 3, 73) % 5);
      const y = ((((frame * speed + hash(i, 2, 72) % 128) % 128) + 128) % 128) - 4;
      const drift = (hash(i, 1, 71) % 212) + 2 * Math.sin((frame + 17 * i) / 23) + 0.25 * y;
      const x = (((drift % 212) + 212) % 212) - 10;
      out.push({ x, y, big });
    }
    return out;
  }

  function clouds(frame) {
    return [0, 1].map((c) => ({ x: ((0.12 * frame + 120 * c) % 292) - 50, y: 25 + 50 * c }));
  }

  // Tongues of a fire: pixel offset aside, height, all changing every 0.2 s.
  function fireTongues(fire, frame) {
    const f = frame + Math.trunc(fire.x);
    const step = Math.floor(f / 2);
    const out = [];
    for (let i = 0; i < (fire.big ? 7 : 3); i++) {
      out.push({
        dx: (hash(i, step, 3) % 5) - 2,
        h: 1 + (hash(i, step, 4) % (fire.big ? 5 : 3)),
      });
    }
    return out;
  }

  function smokePuffs(source, frame) {
    const f = frame + Math.trunc(source.x);
    const n = 2 * source.n;
    const out = [];
    for (let i = 0; i < n; i++) {
      const p = (0.4 * f + (24 * i) / n) % 24;
      const q = p / 24;
      out.push({
        dx: 1.2 * Math.sin((f + 9 * i) / 7) + p / 5,
        dy: -(1 + p),
        r: 0.7 + 1.5 * q,
        k: q < 0.5 ? 0.95 : 0.95 * (1 - q) * 2,
        key: i % 2 ? 'sm0' : 'sm1',
      });
    }
    return out;
  }

  const Sky = { SNOW_TONE, birds, fireflies, snowflakes, clouds, fireTongues, smokePuffs };

  if (typeof module === 'object' && module.exports) module.exports = Sky;
  else (root.FortressArt.parts = root.FortressArt.parts || {}).sky = Sky;
})(typeof globalThis !== 'undefined' ? globalThis : this);

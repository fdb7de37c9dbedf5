// The village around the castle: the seven village buildings in their looks,
// ruins and damage, the houses, the outworks before the gate and the
// graveyard of the fallen. The counts and places are plain functions; the
// drawing steps below them turn them into bodies and marks.
(function (root) {
  'use strict';

  // Look of a building level: 0 for 1–3, 1 for 4–8, 2 for 9–15, 3 from 16.
  function look(lvl) {
    if (lvl >= 16) return 3;
    if (lvl >= 9) return 2;
    if (lvl >= 4) return 1;
    return 0;
  }

  // Stall offsets from the market's corner, in the order they are set up.
  const STALLS = [[0, 0], [3.6, 0], [7.2, 0], [0, 3.2], [8.6, 3.2], [-3.2, 1.4]];
  const TRADERS = [1, 2, 3, 5];

  function stallCount(lvl) {
    const k = look(lvl);
    if (k === 0) return 0;
    if (k === 1) return lvl >= 6 ? 3 : 2;
    return k === 2 ? 4 : 6;
  }

  const traderCount = (lvl) => TRADERS[look(lvl)];

  // One grave per doubling of the fallen, at most twelve.
  function graveCount(fallen) {
    const n = Math.floor(fallen);
    if (!(n > 0)) return 0;
    let g = 0;
    while (g < 12 && 2 ** g < 1 + n) g++;
    return g;
  }

  function graves(grave, fallen) {
    const out = [];
    for (let i = 0; i < graveCount(fallen); i++) {
      out.push([grave.x + 1 + 1.3 * (i % 4), grave.y + 1 + 1.2 * Math.floor(i / 4)]);
    }
    return out;
  }

  // Posts every 1 round the graveyard rectangle, leaving the gate: the
  // second post of the east side.
  function graveFence(grave) {
    const posts = [];
    for (let u = 0; u <= grave.w + 1e-6; u += 1) {
      posts.push([grave.x + u, grave.y], [grave.x + u, grave.y + grave.d]);
    }
    for (let v = 1; v < grave.d - 1e-6; v += 1) {
      posts.push([grave.x, grave.y + v]);
      if (v !== 1) posts.push([grave.x + grave.w, grave.y + v]);
    }
    return posts;
  }

  // What stands before the gate at each look of the wall.
  function outworks(wall) {
    if (!wall || !(wall.lvl > 0) || wall.cond === 2) return { stakes: false, guards: false, towers: false };
    const k = look(wall.lvl);
    return { stakes: k >= 1, guards: k >= 2, towers: k >= 3 };
  }

  // What a building shows: nothing, a ruin, or its look (damaged smokes).
  function buildingState(b) {
    if (!b || !(b.lvl > 0)) return null;
    if (b.cond === 2) return { ruin: true };
    return { ruin: false, look: look(b.lvl), damaged: b.cond === 1 };
  }

  const Village = {
    STALLS, TRADERS, look, stallCount, traderCount, graveCount, graves, graveFence,
    outworks, buildingState,
  };

  if (typeof module === 'object' && module.exports) module.exports = Village;
  else (root.FortressArt.parts = root.FortressArt.parts || {}).village = Village;
})(typeof globalThis !== 'undefined' ? globalThis : this);

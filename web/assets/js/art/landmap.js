// The land map of the Expedition tab: a small painted picture of the land
// (sea in the west, mountains in the north) with a road from the castle to
// every place. Plain pixels, drawn once per change of the cleared places.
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
  const { noise } = FA;

  const MAP_W = 160;
  const MAP_H = 96;
  const LAND = {
    sea: [38, 74, 120], shore: [196, 180, 120], grass: [78, 128, 62], wood: [44, 92, 50],
    hill: [120, 118, 96], snow: [222, 228, 236], road: [150, 120, 80], cleared: [220, 196, 90],
  };

  function groundAt(x, y) {
    const coast = 10 + 10 * noise(0, y, 12, 7);
    if (x < coast - 2) return 'sea';
    if (x < coast) return 'shore';
    const north = y + 14 * noise(x, 0, 16, 8);
    if (north < 22) return 'snow';
    if (north < 36) return 'hill';
    return noise(x, y, 6, 9) > 0.62 ? 'wood' : 'grass';
  }

  // places: [{ x, y, cleared }] in percent; home: { x, y } in percent.
  function landMap(places, home) {
    const pic = FA.picture(MAP_W, MAP_H);
    const put = pic.set;
    for (let y = 0; y < MAP_H; y++) for (let x = 0; x < MAP_W; x++) put(x, y, LAND[groundAt(x, y)]);
    const hx = Math.round((home.x * MAP_W) / 100);
    const hy = Math.round((home.y * MAP_H) / 100);
    for (const p of places) {
      const px = Math.round((p.x * MAP_W) / 100);
      const py = Math.round((p.y * MAP_H) / 100);
      const n = Math.max(Math.abs(px - hx), Math.abs(py - hy));
      for (let k = 0; k <= n; k += 2) {
        const t = n ? k / n : 0;
        put(Math.round(hx + (px - hx) * t), Math.round(hy + (py - hy) * t), p.cleared ? LAND.cleared : LAND.road);
      }
    }
    return { width: pic.width, height: pic.height, data: pic.data };
  }

  FA.landMap = landMap;
  FA.MAP_W = MAP_W;
  FA.MAP_H = MAP_H;
  return { landMap, MAP_W, MAP_H };
});

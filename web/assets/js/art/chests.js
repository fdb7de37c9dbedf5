// Chest colours and the small chest bitmap, shared by the scene's chest pile,
// the page's chest icons and the chest reveal.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  // Per chest rarity (wooden, iron, golden, royal): body, body dark, fittings, lock.
  const CHEST = [
    [[150, 100, 58], [104, 66, 38], [140, 136, 146], [236, 180, 60]],
    [[96, 110, 140], [62, 72, 100], [206, 214, 230], [236, 180, 60]],
    [[176, 52, 52], [112, 30, 36], [255, 212, 92], [255, 244, 180]],
    [[136, 98, 214], [80, 54, 150], [255, 212, 92], [140, 232, 255]],
  ];
  // A Midwinter gift: green with a red band.
  const GIFT = [[58, 138, 88], [34, 92, 60], [222, 72, 72], [255, 226, 120]];

  // 9 × 7: '.' empty, 'o' outline, 'L'/'B' body, 'D' body dark, 'M' fittings, 'k' lock.
  const CHEST_PX = [
    '.ooooooo.',
    'oLMLLLMLo',
    'oMMMkMMMo',
    'oBMBkBMBo',
    'oBMBBBMBo',
    'oDMDDDMDo',
    '.ooooooo.',
  ];
  const CHEST_OUTLINE = [34, 28, 40];

  const FA = root.FortressArt || need('../fortress-art.js');
  Object.assign(FA, { CHEST, GIFT, CHEST_PX, CHEST_OUTLINE });
});

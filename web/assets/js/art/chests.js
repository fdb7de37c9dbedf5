// The chest pile by the road: up to five waiting chests, best in front, each
// with a click box in the render's result. The chest colours and bitmap are
// shared with the page's chest chip, chest button and reveal.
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

  // Colours per chest rarity: body, body dark, fittings, lock.
  const CHEST = [
    [[150, 100, 58], [104, 66, 38], [140, 136, 146], [236, 180, 60]],
    [[96, 110, 140], [62, 72, 100], [206, 214, 230], [236, 180, 60]],
    [[176, 52, 52], [112, 30, 36], [255, 212, 92], [255, 244, 180]],
    [[136, 98, 214], [80, 54, 150], [255, 212, 92], [140, 232, 255]],
  ];
  // A Midwinter gift: green with a red band.
  const GIFT = [[58, 138, 88], [34, 92, 60], [222, 72, 72], [255, 226, 120]];
  const CHEST_PX = [
    '.ooooooo.',
    'oLMLLLMLo',
    'oMMMkMMMo',
    'oBMBkBMBo',
    'oBMBBBMBo',
    'oDMDDDMDo',
    '.ooooooo.',
  ];
  const OUTLINE = [34, 28, 40];
  const SPARKLE = { 2: [255, 236, 150], 3: [220, 200, 255] };
  const SPARKLE_AT = [[-1, -1], [9, 1], [7, -2], [-1, 3]];

  // Places of the pile by rank, as (x from the gate spot, y): a row along the
  // road's north edge, east of where the fight stands and low enough that the
  // chests' tops stay off the road, so the battle is never hidden. The best
  // stands in the middle, the next ones alternately west and east of it.
  const PILE = [[18.4, 36.3], [16.1, 36.3], [20.6, 36.3], [13.8, 36.3], [22.8, 36.3]];

  function entry(c) {
    if (c && typeof c === 'object') return { r: Math.max(0, Math.min(3, c.r | 0)), gift: !!c.gift };
    return { r: Math.max(0, Math.min(3, c | 0)), gift: false };
  }

  // The first five chests of the queue, best first: by rarity, gifts before
  // plain chests of the same rarity.
  function pile(chests, gx) {
    const list = (Array.isArray(chests) ? chests : []).slice(0, 5).map(entry);
    list.sort((a, b) => b.r - a.r || Number(b.gift) - Number(a.gift));
    return list.map((c, i) => ({ ...c, i, x: gx + PILE[i][0], y: PILE[i][1] }));
  }

  function colourOf(c, ch) {
    const set = c.gift ? GIFT : CHEST[c.r];
    return { o: OUTLINE, L: set[0], B: set[0], D: set[1], M: set[2], k: set[3] }[ch];
  }

  function drawChest(s, c, left, top) {
    for (let row = 0; row < 7; row++) {
      for (let col = 0; col < 9; col++) {
        const ch = CHEST_PX[row][col];
        if (ch !== '.') s.dot(left + col, top + row, colourOf(c, ch));
      }
    }
    for (let k = 1; k < 9; k++) s.tint(left + k, top + 7, 'shade', 0.35);
    const g = (s.frame + 13 * c.i) % 30;
    if (g < 7) s.dot(left + 1 + g, top + 1, [255, 255, 240]);
    if (c.r >= 2 && (s.frame + 7 * c.i) % 12 < 6) {
      const [dx, dy] = SPARKLE_AT[Math.floor((s.frame + 5 * c.i) / 4) % 4];
      s.dot(left + dx, top + dy, SPARKLE[c.r]);
    }
  }

  FA.step('chests', (s) => {
    const shown = pile(s.view.chests, s.L.gx);
    // The lowest rank first, so the best is drawn last and lies in front.
    for (const c of shown.slice().reverse()) {
      const [px, py] = s.at(c.x, c.y, 0);
      const hop = c.i === 0 && s.frame % 40 < 2 ? 1 : 0;
      const left = Math.round(px - 4);
      const top = Math.round(py - 6 - hop);
      drawChest(s, c, left, top);
      c.box = { x: left - 1, y: top - 2, w: 11, h: 10, r: c.r, gift: c.gift };
    }
    // Click boxes best first, so the front chest wins where boxes overlap.
    for (const c of shown) s.hits.push(c.box);
  });

  FA.CHEST = CHEST;
  FA.GIFT = GIFT;
  FA.CHEST_PX = CHEST_PX;
  FA.CHEST_OUTLINE = OUTLINE;
  FA.chests = { PILE, pile };
});

// The Scouting panel: the land around the castle, uncovered in a spiral as
// the mouse travels, and the legend of its tiles.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  const A = root.CMApp || need('../app.js');
  const { F, esc, attr, ic, TILE_NAMES } = A;

  const SIZE = 8;
  const TILES = SIZE * SIZE;
  // Tile effects as the legend shows them, in legend order.
  const EFFECTS = {
    vein: '+2% {gold}',
    village: '+3 {troops}',
    ruins: '{relic}',
    bandits: '{power} → {gold}',
    forest: '{gold}',
  };

  // Cell indices (row × 8 + column) in the order they are explored: a spiral
  // from (3, 3) with runs of 1, 1, 2, 2, 3, 3 … turning right, down, left, up.
  const SPIRAL = (() => {
    const out = [];
    const dirs = [[1, 0], [0, 1], [-1, 0], [0, -1]];
    let x = 3;
    let y = 3;
    out.push(y * SIZE + x);
    for (let run = 1, d = 0; out.length < TILES; run++) {
      for (let twice = 0; twice < 2; twice++, d = (d + 1) % 4) {
        for (let i = 0; i < run; i++) {
          x += dirs[d][0];
          y += dirs[d][1];
          if (x >= 0 && x < SIZE && y >= 0 && y < SIZE) out.push(y * SIZE + x);
        }
      }
    }
    return out.slice(0, TILES);
  })();


  function gridHTML(s) {
    const m = s.map;
    const cells = new Array(TILES).fill('<div class="tile"></div>');
    SPIRAL.forEach((cell, k) => {
      if (k < m.explored) {
        const t = m.tiles[k];
        cells[cell] = '<div class="tile open ' + esc(t) + '"' + attr('title', TILE_NAMES[t] || t) + '>' + ic(t) + '</div>';
      } else if (k === m.explored) {
        const need = F.tileCost(k);
        const share = Math.min(1, m.progress / need);
        cells[cell] = '<div class="tile scouting" style="--p:' + (100 * share).toFixed(1) + '%"' +
          attr('title', 'Scouting · ' + Math.floor(m.progress) + '/' + need + ' trips (10 m mouse each)') + '>' + ic('scout') + '</div>';
      }
    });
    return cells.join('');
  }

  function lineHTML(s) {
    if (s.map.explored >= TILES) return 'all explored';
    return ic('map') + s.map.explored + '/64 · ' + ic('scout') + (s.today.meters || 0).toFixed(1) + ' m today';
  }

  const legendHTML = () =>
    Object.keys(EFFECTS).map((t) => '<span' + attr('title', TILE_NAMES[t]) + '>' + ic(t) + A.rich(EFFECTS[t]) + '</span>').join('');

  function map() {
    A.setHTML(A.$('mapGrid'), gridHTML(A.s));
    A.setHTML(A.$('mapLine'), lineHTML(A.dayView(A.s)));
  }

  if (!need) {
    A.views.panels.map = map;
    A.views.legend = () => A.setHTML(A.$('legend'), legendHTML());
  }
  return { SPIRAL, gridHTML, lineHTML, legendHTML };
});

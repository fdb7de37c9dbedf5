// The dungeon of a run under way: rooms joined by a winding path, the party
// walking it, and fog over everything its torch has not lit. A won run is
// shown uncovered; a lost run keeps the fog where the party never came.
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
  const { hash } = FA;

  const TONE = {
    rock: [34, 30, 38], floor: [92, 80, 70], wall: [58, 50, 52], path: [128, 110, 84],
    boss: [120, 40, 40], won: [70, 120, 70], lost: [64, 58, 62], fog: [8, 8, 12], party: [240, 210, 120],
  };

  // Room centres in a zigzag across the picture, as fractions of its size.
  function rooms(n, w, h) {
    const out = [];
    for (let i = 0; i < n; i++) {
      const x = Math.round(w * (0.1 + (0.8 * i) / Math.max(1, n - 1)));
      const y = Math.round(h * (i % 2 ? 0.32 : 0.68));
      out.push([x, y]);
    }
    return out;
  }

  // Points along the path, one per pixel of its length, with the room each
  // stretch leads to.
  function pathPoints(rs) {
    const pts = [];
    for (let i = 1; i < rs.length; i++) {
      const [ax, ay] = rs[i - 1];
      const [bx, by] = rs[i];
      const n = Math.max(Math.abs(bx - ax), Math.abs(by - ay));
      for (let k = 0; k < n; k++) pts.push([Math.round(ax + ((bx - ax) * k) / n), Math.round(ay + ((by - ay) * k) / n), i]);
    }
    const last = rs[rs.length - 1];
    pts.push([last[0], last[1], rs.length - 1]);
    return pts;
  }

  // view: { n, at (0..1 of the whole run walked), focus (0..1), result[],
  // over: 'won' | 'lost' | null }; w, h: the size of the backing store.
  function dungeon(view, w, h) {
    const pic = FA.picture(w, h);
    const lit = new Uint8Array(w * h);
    const set = pic.set;
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const d = hash(x, y, 31) % 9;
        set(x, y, [TONE.rock[0] + d, TONE.rock[1] + d, TONE.rock[2] + d]);
      }
    }
    const rs = rooms(view.n, w, h);
    const rr = Math.max(3, Math.round(Math.min(w / (view.n * 2.6), h / 5)));
    const pts = pathPoints(rs);
    for (const [x, y] of pts) for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) set(x + dx, y + dy, TONE.path);
    rs.forEach(([cx, cy], i) => {
      const r = view.result[i];
      const floor = r === true ? TONE.won : r === false ? TONE.lost : i === rs.length - 1 || i % 2 ? TONE.boss : TONE.floor;
      for (let y = -rr; y <= rr; y++) {
        for (let x = -rr; x <= rr; x++) set(cx + x, cy + y, Math.abs(x) === rr || Math.abs(y) === rr ? TONE.wall : floor);
      }
    });
    const walked = Math.min(pts.length - 1, Math.floor(view.at * (pts.length - 1)));
    if (view.over !== 'won') {
      // The fog: a disc stamped on each path point walked, wider with typing.
      const torch = Math.round(rr * (1.2 + view.focus));
      const disc = [];
      for (let y = -torch; y <= torch; y++) for (let x = -torch; x <= torch; x++) if (x * x + y * y <= torch * torch) disc.push([x, y]);
      for (let k = 0; k <= walked; k++) {
        const [px, py] = pts[k];
        for (const [x, y] of disc) {
          const qx = px + x;
          const qy = py + y;
          if (qx >= 0 && qy >= 0 && qx < w && qy < h) lit[qy * w + qx] = 1;
        }
      }
      for (let i = 0; i < w * h; i++) if (!lit[i]) set(i % w, Math.floor(i / w), TONE.fog);
    }
    if (!view.over) {
      const [px, py] = pts[walked];
      for (let m = 0; m < 3; m++) set(px - 2 + 2 * m, py - 1, TONE.party);
    }
    return { width: pic.width, height: pic.height, data: pic.data };
  }

  FA.dungeon = dungeon;
  return { dungeon, rooms, pathPoints };
});

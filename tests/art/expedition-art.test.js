// The land map and the dungeon pictures, pinned by checksum, and the fog's rules.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Art, crcOf } = require('./support.js');
require('../../web/assets/js/art/landmap.js');
const D = require('../../web/assets/js/art/dungeon.js');
const X = require('../../web/assets/js/expedition.js');

const view = (n, at, result, over, focus = 0) => ({ n, at, focus, result, over });
const fogged = (pic) => {
  let n = 0;
  for (let i = 0; i < pic.data.length; i += 4) if (pic.data[i] === 8 && pic.data[i + 1] === 8 && pic.data[i + 2] === 12) n++;
  return n;
};

test('the land map and dungeon pictures stay as pinned', () => {
  const places = X.PLACES.map((p) => ({ x: p.x, y: p.y, cleared: p.id === 'barrow' }));
  const land = Art.landMap(places, X.FORTRESS_AT);
  assert.deepEqual([land.width, land.height], [160, 96]);
  const cases = [
    ['land map', land],
    ['dungeon midway', Art.dungeon(view(5, 0.5, [true, true, null, null, null], null, 0.5), 192, 72)],
    ['raid lost', Art.dungeon(view(7, 0.3, [true, true, false, null, null, null, null], 'lost'), 192, 72)],
  ];
  const crcs = Object.fromEntries(cases.map(([name, pic]) => [name, crcOf(pic)]));
  assert.deepEqual(crcs, PINNED);
});

test('the fog lifts along the walked path, wider with typing, and not at all over a won run', () => {
  const start = fogged(Art.dungeon(view(5, 0, [], null), 192, 72));
  const mid = fogged(Art.dungeon(view(5, 0.5, [], null), 192, 72));
  const typing = fogged(Art.dungeon(view(5, 0.5, [], null, 1), 192, 72));
  const won = fogged(Art.dungeon(view(5, 1, [true, true, true, true, true], 'won'), 192, 72));
  const lost = fogged(Art.dungeon(view(5, 0.5, [true, true, false], 'lost'), 192, 72));
  assert.ok(start > mid && mid > typing, [start, mid, typing].join(' '));
  assert.equal(won, 0);
  assert.ok(lost > 0);
});

test('the path visits every room, one point per step', () => {
  for (const n of [5, 7]) {
    const rs = D.rooms(n, 192, 72);
    const pts = D.pathPoints(rs);
    for (const [x, y] of rs) assert.ok(pts.some((p) => p[0] === x && p[1] === y));
    for (let i = 1; i < pts.length; i++) {
      assert.ok(Math.max(Math.abs(pts[i][0] - pts[i - 1][0]), Math.abs(pts[i][1] - pts[i - 1][1])) <= 1);
    }
  }
});

// Looked at as a contact sheet before pinning.
const PINNED = {
  'land map': 361150491,
  'dungeon midway': 325689775,
  'raid lost': 2225517473,
};

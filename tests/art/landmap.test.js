// The land map: ground from value noise, the river, paths to the open places.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Art, crcOf } = require('./support.js');
const L = require('../../web/assets/js/art/landmap.js');
const X = require('../../web/assets/js/expedition.js');

const HOME = X.FORTRESS_AT;
const rgb = (pic, x, y) => Array.from(pic.data.slice(4 * (y * pic.width + x), 4 * (y * pic.width + x) + 3));
const colourName = (c) => Object.keys(L.LAND).filter((k) => L.LAND[k].join() === c.join()).join('/') || 'other';

test('the land map stays as pinned', () => {
  const open = X.PLACES.filter((p) => !p.needs).map((p) => ({ x: p.x, y: p.y }));
  const land = Art.landMap(open, HOME);
  assert.deepEqual([land.width, land.height], [160, 96]);
  // Looked at as a picture before pinning.
  assert.equal(crcOf(land), 1702971574);
});

test('the land has its sea, mountains with the glowing seat, hills, meadows and river where they belong', () => {
  const land = Art.landMap([], HOME);
  const cases = [
    // x, y, colour
    [2, 48, 'foam'],
    [30, 3, 'mountain'],
    [140, 3, 'mountain'],
    [80, 8, 'other'], // the warlock's seat glows over the plain colours
    [150, 60, 'hill'],
    [60, 60, 'meadowLight'],
  ];
  for (const [x, y, name] of cases) assert.equal(colourName(rgb(land, x, y)), name, x + ',' + y);
  const glow = rgb(land, 80, 8);
  assert.ok(glow[0] > L.LAND.peak[0] - 30 && glow[0] > glow[1] + 50, 'red glow ' + glow);
  let river = 0;
  for (let i = 0; i < land.data.length; i += 4) if (colourName([land.data[i], land.data[i + 1], land.data[i + 2]]) === 'river') river++;
  assert.ok(river > 100, 'a river of ' + river + ' pixels');
});

test('paths lead from the castle only to the places given, and one map leaves no trace on the next', () => {
  const none = Art.landMap([], HOME);
  const cove = X.PLACE_BY_ID.cove;
  const one = Art.landMap([{ x: cove.x, y: cove.y }], HOME);
  const box = { x0: 160 * cove.x / 100 - 3, x1: 160 * HOME.x / 100 + 3, y0: 96 * cove.y / 100 - 3, y1: 96 * HOME.y / 100 + 3 };
  let changed = 0;
  for (let y = 0; y < 96; y++) {
    for (let x = 0; x < 160; x++) {
      if (rgb(none, x, y).join() === rgb(one, x, y).join()) continue;
      changed++;
      assert.equal(colourName(rgb(one, x, y)), 'path', 'only path pixels are added');
      assert.ok(x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1, 'between the castle and the cove: ' + x + ',' + y);
    }
  }
  assert.ok(changed > 30, changed + ' path pixels');
  assert.equal(crcOf(Art.landMap([], HOME)), crcOf(none));
});

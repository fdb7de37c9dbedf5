// Shared fixtures for the scene tests: the parts of the scene and two tier
// layouts with the values the scene computes for tiers 0 and 4.
'use strict';
const path = require('node:path');
const fs = require('node:fs');

const js = (name) => path.join(__dirname, '../../web/assets/js', name);

// The scene core publishes `hash`; until it is loaded the parts read it from here.
if (fs.existsSync(js('fortress-art.js'))) {
  globalThis.FortressArt = require(js('fortress-art.js'));
} else {
  globalThis.FortressArt = {
    hash(a, b, c) {
      let h = (Math.imul(a, 374761393) + Math.imul(b, 668265263) + Math.imul(c, 2147483647)) >>> 0;
      h = Math.imul(h ^ (h >>> 13), 1274126177) >>> 0;
      return (h ^ (h >>> 16)) >>> 0;
    },
  };
}

const part = (name) => require(js(`art/${name}.js`));

// Tier 0: no moat, gate spot x 48, village row 52.
const L0 = {
  tier: 0, inner: 7, outer: 7, gx: 48, row: 52, lane: 51, street: 58.5, yard: 6,
  field: { x0: 64, y0: 54, x1: 78, y1: 67 }, grave: { x: 66, y: 45, w: 6, d: 4.5 },
  wallX: 48.8, blood: [57.8, 39.8],
};
// Tier 4: outer ring and moat, gate spot x 64, village row 71.
const L4 = {
  tier: 4, inner: 15, outer: 23, gx: 64, row: 71, lane: 67, street: 77.5, yard: 14,
  field: { x0: 64, y0: 73, x1: 78, y1: 86 }, grave: { x: 81, y: 45, w: 6, d: 4.5 },
  wallX: 68.5, blood: [77.5, 39.8],
};

module.exports = { part, L0, L4 };

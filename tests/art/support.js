// Shared fixtures for the scene tests: the scene with all its parts, and the
// tier layouts the scene computes.
'use strict';
const Art = require('../../web/assets/js/fortress-art.js');
const { crc32 } = require('../../tools/icon-sheet.js');

const part = (name) => Art[name];
const L0 = Art.layout(0, false);
const L4 = Art.layout(4, false);

// A render from an empty cache, its checksum, and whether two renders match.
const fresh = (view) => {
  Art.clearCache();
  return Art.render(view);
};
const crcOf = (picture) => crc32(Buffer.from(picture.data));
const same = (a, b) => Buffer.compare(Buffer.from(a.data), Buffer.from(b.data)) === 0;

// Runs fn with Math.random and every reading of the clock made to throw.
function withoutChance(t, fn) {
  const boom = () => {
    throw new Error('chance or clock read by the scene');
  };
  t.mock.method(Math, 'random', boom);
  t.mock.method(Date, 'now', boom);
  const RealDate = global.Date;
  global.Date = function () {
    boom();
  };
  global.Date.now = boom;
  try {
    fn();
  } finally {
    global.Date = RealDate;
  }
}

module.exports = { Art, part, L0, L4, withoutChance, fresh, crcOf, same };

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const Previews = require('../../tools/tier-previews.js');
const Art = require('../../web/assets/js/fortress-art.js');
const { readPng } = require('../support/png.js');

test('the committed tier previews are what the castle art draws now (run node tools/tier-previews.js after changing it)', () => {
  const committed = readPng(fs.readFileSync(Previews.FILE));
  const drawn = Previews.sheetPixels();
  assert.deepEqual([committed.width, committed.height], [drawn.width, drawn.height]);
  assert.ok(Buffer.from(committed.rgba).equals(Buffer.from(drawn.rgba)), Previews.FILE + ' is out of date');
});

// The track shows the sheet at 800 % of a cell's width and moves tier i into
// view, so the sheet must be exactly one preview wide per tier, each a tier of its own.
test('the sheet holds one preview per tier side by side, each unlike its neighbour', () => {
  const { width, height, rgba } = Previews.sheetPixels();
  const { w, h } = Art.THUMB;
  assert.deepEqual([width, height], [w * Previews.TIERS, h]);
  const cut = (tier) => {
    const out = Buffer.alloc(w * h * 4);
    for (let y = 0; y < h; y++) Buffer.from(rgba.buffer, (y * width + tier * w) * 4, w * 4).copy(out, y * w * 4);
    return out;
  };
  for (let tier = 1; tier < Previews.TIERS; tier++) assert.ok(!cut(tier).equals(cut(tier - 1)), `tier ${tier} differs from tier ${tier - 1}`);
});

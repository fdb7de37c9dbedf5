'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const Previews = require('../../tools/tier-previews.js');
const Scene = require('../../web/views/scene.js');
const { readPng } = require('../support/png.js');

test('the committed tier previews are what the castle art draws now (run node tools/tier-previews.js after changing it)', () => {
  const committed = readPng(fs.readFileSync(Previews.FILE));
  const drawn = Previews.sheetPixels();
  assert.deepEqual([committed.width, committed.height], [drawn.width, drawn.height]);
  assert.ok(Buffer.from(committed.rgba).equals(Buffer.from(drawn.rgba)), Previews.FILE + ' is out of date');
});

test('each tier has its own preview in its own place on the sheet', () => {
  const { width, rgba } = Previews.sheetPixels();
  const w = 140;
  const cut = (tier) => {
    const out = Buffer.alloc(w * 105 * 4);
    for (let y = 0; y < 105; y++) Buffer.from(rgba.buffer, (y * width + tier * w) * 4, w * 4).copy(out, y * w * 4);
    return out;
  };
  for (const tier of [0, 3, Previews.TIERS - 1]) assert.ok(cut(tier).equals(Buffer.from(Scene.thumbPixels(tier))), `tier ${tier}`);
  assert.ok(!cut(0).equals(cut(Previews.TIERS - 1)));
});

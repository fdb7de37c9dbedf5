#!/usr/bin/env node
// The tier track's previews: each tier's castle by day, cut to 140 × 105 and
// set side by side in one PNG that the page carries. Drawn here once rather
// than at every page start, where eight whole castles cost time and memory.
// Run it after changing the castle's art; a test says when the file is stale.
// Usage: node tools/tier-previews.js [file]   (default web/assets/img/tiers.png)
'use strict';
const fs = require('fs');
const path = require('path');
const Art = require('../web/assets/js/fortress-art.js');
const Scene = require('../web/views/scene.js');
const { CFG } = require('../web/assets/js/fortress.js');
const { encodePng } = require('./icon-sheet.js');

const FILE = path.join(__dirname, '..', 'web', 'assets', 'img', 'tiers.png');
const TIERS = CFG.tiers.length;

// RGBA bytes of the sheet: tier t's preview at x = t × 140.
function sheetPixels() {
  const { w, h } = Art.THUMB;
  const width = w * TIERS;
  const out = new Uint8Array(width * h * 4);
  for (let tier = 0; tier < TIERS; tier++) {
    const px = Scene.thumbPixels(tier);
    for (let y = 0; y < h; y++) out.set(px.subarray(y * w * 4, (y + 1) * w * 4), (y * width + tier * w) * 4);
  }
  return { width, height: h, rgba: out };
}

function png() {
  const { width, height, rgba } = sheetPixels();
  return encodePng(width, height, rgba);
}

function main(argv) {
  const file = argv[0] || FILE;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, png());
  console.log(`${file}: ${TIERS} tier previews`);
}

if (require.main === module) main(process.argv.slice(2));

module.exports = { FILE, TIERS, sheetPixels, png };

#!/usr/bin/env node
// The program's icon at every size a desktop asks for: the icon set's
// "clackmoor" castle enlarged by whole pixels (never smoothed) and centred on
// a transparent square. The host carries these files for its window, the
// package installs them into the hicolor theme.
// Usage: node tools/app-icon.js [folder]   (default host/desktop/icons)
'use strict';
const fs = require('fs');
const path = require('path');
const icons = require('../web/assets/js/fortress-icons.js');
const { encodePng } = require('./icon-sheet.js');

const NAME = 'clackmoor';
const SIZES = [16, 24, 32, 48, 64, 128, 256];
const FOLDER = path.join(__dirname, '..', 'host', 'desktop', 'icons');

// The whole-pixel scale and the margin of the castle in a square of size px.
function layout(size) {
  const scale = Math.floor(size / icons.N);
  return { scale, margin: Math.floor((size - scale * icons.N) / 2) };
}

// RGBA bytes of the icon at size × size, rows from the top.
function iconPixels(size) {
  const src = icons.pixels(NAME);
  const { scale, margin } = layout(size);
  const out = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    const sy = Math.floor((y - margin) / scale);
    if (y < margin || sy >= icons.N) continue;
    for (let x = 0; x < size; x++) {
      const sx = Math.floor((x - margin) / scale);
      if (x < margin || sx >= icons.N) continue;
      const from = (sy * icons.N + sx) * 4;
      out.set(src.subarray(from, from + 4), (y * size + x) * 4);
    }
  }
  return out;
}

// An 8-bit RGBA PNG with no time or text chunks, so the same pixels always
// give the same bytes.
const png = (size) => encodePng(size, size, iconPixels(size));

const fileName = (size) => `${NAME}-${size}.png`;

function main(argv) {
  const folder = argv[0] || FOLDER;
  fs.mkdirSync(folder, { recursive: true });
  for (const size of SIZES) fs.writeFileSync(path.join(folder, fileName(size)), png(size));
  console.log(`${folder}: ${SIZES.map(fileName).join(' ')}`);
}

if (require.main === module) main(process.argv.slice(2));

module.exports = { NAME, SIZES, FOLDER, layout, iconPixels, png, fileName };

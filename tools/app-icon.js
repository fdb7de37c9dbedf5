#!/usr/bin/env node
// The program's icon at every size a desktop asks for: the icon set's
// "clackmoor" castle enlarged by whole pixels (never smoothed) and centred on
// a transparent square. The host carries these files for its window, the
// package installs them into the hicolor theme.
// Usage: node tools/app-icon.js [folder]   (default host/desktop/icons)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const icons = require('../web/assets/js/fortress-icons.js');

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

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// An 8-bit RGBA PNG with no time or text chunks, so the same pixels always
// give the same bytes.
function png(size) {
  const px = iconPixels(size);
  const row = size * 4;
  const raw = Buffer.alloc(size * (row + 1));
  for (let y = 0; y < size; y++) px.copy(raw, y * (row + 1) + 1, y * row, (y + 1) * row);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 6;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const fileName = (size) => `${NAME}-${size}.png`;

function main(argv) {
  const folder = argv[0] || FOLDER;
  fs.mkdirSync(folder, { recursive: true });
  for (const size of SIZES) fs.writeFileSync(path.join(folder, fileName(size)), png(size));
  console.log(`${folder}: ${SIZES.map(fileName).join(' ')}`);
}

if (require.main === module) main(process.argv.slice(2));

module.exports = { NAME, SIZES, FOLDER, layout, iconPixels, png, fileName };

#!/usr/bin/env node
// Renders every icon of the pixel icon set into one PNG contact sheet, each
// icon enlarged 4× on a grid without labels, so the set can be looked over.
// Usage: node tools/icon-sheet.js [out.png] [--columns N] [--scale N] [--bg r,g,b] [--names a,b,c]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const icons = require('../web/assets/js/fortress-icons.js');

const GAP = 4;

function parseArgs(argv) {
  const opts = { out: 'icon-sheet.png', columns: 16, scale: 4, bg: [120, 124, 132], names: null };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--columns') opts.columns = Number(argv[++i]);
    else if (a === '--scale') opts.scale = Number(argv[++i]);
    else if (a === '--bg') opts.bg = argv[++i].split(',').map(Number);
    else if (a === '--names') opts.names = argv[++i].split(',');
    else opts.out = a;
  }
  if (!(opts.columns >= 1) || !(opts.scale >= 1) || opts.bg.length !== 3 || opts.bg.some((v) => !(v >= 0 && v <= 255))) {
    throw new Error('usage: icon-sheet.js [out.png] [--columns N] [--scale N] [--bg r,g,b] [--names a,b,c]');
  }
  return opts;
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
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// Encodes 8-bit RGBA pixels as a PNG file (no filtering, one IDAT chunk).
function encodePng(width, height, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // colour type RGBA
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    const row = y * (width * 4 + 1);
    raw[row] = 0;
    Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(raw, row + 1);
  }
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([
    signature,
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function renderSheet(names, columns, bg, scale = 4) {
  const cell = icons.N * scale + GAP;
  const rows = Math.ceil(names.length / columns);
  const width = columns * cell + GAP;
  const height = rows * cell + GAP;
  const out = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) out.set([bg[0], bg[1], bg[2], 255], i * 4);
  names.forEach((name, index) => {
    const px = icons.pixels(name);
    const ox = GAP + (index % columns) * cell;
    const oy = GAP + Math.floor(index / columns) * cell;
    for (let y = 0; y < icons.N * scale; y++) {
      for (let x = 0; x < icons.N * scale; x++) {
        const src = (Math.floor(y / scale) * icons.N + Math.floor(x / scale)) * 4;
        if (px[src + 3] === 0) continue;
        out.set(px.subarray(src, src + 4), ((oy + y) * width + ox + x) * 4);
      }
    }
  });
  return encodePng(width, height, out);
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  const names = opts.names || Object.keys(icons.ICONS).filter((n) => !(n in icons.ALIASES));
  const unknown = names.filter((n) => !(n in icons.ICONS));
  if (unknown.length) throw new Error('unknown icons: ' + unknown.join(', '));
  fs.writeFileSync(opts.out, renderSheet(names, opts.columns, opts.bg, opts.scale));
  console.log(path.resolve(opts.out) + ': ' + names.length + ' icons');
}

if (require.main === module) {
  try {
    main();
  } catch (err) {
    console.error(err.message);
    process.exit(1);
  }
}

module.exports = { encodePng, renderSheet, crc32 };

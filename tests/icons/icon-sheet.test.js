'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('zlib');
const { encodePng, renderSheet } = require('../../tools/icon-sheet.js');
const Icons = require('../../web/assets/js/fortress-icons.js');

// Bitwise CRC-32 as PNG defines it, written independently of the tool's table.
function crc32(buf) {
  let c = ~0;
  for (const byte of buf) {
    c ^= byte;
    for (let k = 0; k < 8; k++) c = c & 1 ? (c >>> 1) ^ 0xedb88320 : c >>> 1;
  }
  return ~c >>> 0;
}

// Reads the chunks of a PNG file, checking each chunk's CRC on the way.
function readPng(buf) {
  assert.deepEqual([...buf.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunks = [];
  for (let at = 8; at < buf.length; ) {
    const len = buf.readUInt32BE(at);
    const type = buf.toString('ascii', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    const crc = buf.readUInt32BE(at + 8 + len);
    assert.equal(crc, crc32(buf.subarray(at + 4, at + 8 + len)), `CRC of ${type}`);
    chunks.push({ type, data });
    at += 12 + len;
  }
  const ihdr = chunks[0].data;
  const raw = zlib.inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  return { types: chunks.map((c) => c.type), width: ihdr.readUInt32BE(0), height: ihdr.readUInt32BE(4), ihdr, raw };
}

test('the PNG writer stores RGBA rows unfiltered behind valid chunk CRCs', () => {
  const rgba = new Uint8Array([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4]);
  const png = readPng(encodePng(2, 2, rgba));
  assert.deepEqual(png.types, ['IHDR', 'IDAT', 'IEND']);
  assert.equal(png.width, 2);
  assert.equal(png.height, 2);
  assert.deepEqual([png.ihdr[8], png.ihdr[9]], [8, 6]);
  assert.deepEqual([...png.raw], [0, ...rgba.subarray(0, 8), 0, ...rgba.subarray(8)]);
});

test('the contact sheet enlarges each icon by the scale on the background colour', () => {
  const bg = [10, 20, 30];
  const png = readPng(renderSheet(['gold', 'heart'], 2, bg, 2));
  const cell = 12 * 2 + 4;
  assert.equal(png.width, 2 * cell + 4);
  assert.equal(png.height, cell + 4);
  const at = (x, y) => {
    const i = y * (png.width * 4 + 1) + 1 + x * 4;
    return [...png.raw.subarray(i, i + 4)];
  };
  assert.deepEqual(at(0, 0), [...bg, 255]);
  const heart = Icons.pixels('heart');
  // Heart pixel (2, 2) fills a 2 × 2 block in the second cell.
  const want = [...heart.subarray((2 * 12 + 2) * 4, (2 * 12 + 2) * 4 + 4)];
  for (const [dx, dy] of [[0, 0], [1, 1]]) assert.deepEqual(at(4 + cell + 4 + dx, 4 + 4 + dy), want);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const App = require('../../tools/app-icon.js');
const Icons = require('../../web/assets/js/fortress-icons.js');

// Width, height and RGBA rows of an 8-bit RGBA PNG without interlacing.
function decode(bytes) {
  let at = 8;
  let width = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') width = body.readUInt32BE(0);
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = [];
  for (let y = 0; y * (width * 4 + 1) < raw.length; y++) {
    const start = y * (width * 4 + 1);
    assert.equal(raw[start], 0, 'filter type of row ' + y);
    rows.push(raw.subarray(start + 1, start + 1 + width * 4));
  }
  return { width, rows };
}

test('the committed icon files are what tools/app-icon.js draws (run it after changing the castle)', () => {
  for (const size of App.SIZES) {
    const file = path.join(App.FOLDER, App.fileName(size));
    assert.ok(fs.readFileSync(file).equals(App.png(size)), file + ' is out of date');
  }
});

test('every size is the castle enlarged by whole pixels, centred, filling most of the square', () => {
  const src = Icons.pixels('clackmoor');
  for (const size of App.SIZES) {
    const { width, rows } = decode(App.png(size));
    assert.equal(width, size);
    assert.equal(rows.length, size);
    const { scale, margin } = App.layout(size);
    assert.ok(scale >= 1 && scale * Icons.N >= 0.75 * size, `${size}: ${scale}×`);
    for (let y = 0; y < size; y++) {
      for (let x = 0; x < size; x++) {
        const sx = Math.floor((x - margin) / scale);
        const sy = Math.floor((y - margin) / scale);
        const inside = x >= margin && y >= margin && sx < Icons.N && sy < Icons.N;
        const want = inside ? [...src.subarray((sy * Icons.N + sx) * 4, (sy * Icons.N + sx) * 4 + 4)] : [0, 0, 0, 0];
        assert.deepEqual([...rows[y].subarray(x * 4, x * 4 + 4)], want, `${size} px at ${x},${y}`);
      }
    }
  }
});

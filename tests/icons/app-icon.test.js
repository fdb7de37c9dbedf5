'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const App = require('../../tools/app-icon.js');
const Icons = require('../../web/assets/js/fortress-icons.js');
const { readPng } = require('../support/png.js');

test('the committed icon files are what tools/app-icon.js draws (run it after changing the castle)', () => {
  for (const size of App.SIZES) {
    const file = path.join(App.FOLDER, App.fileName(size));
    assert.ok(fs.readFileSync(file).equals(App.png(size)), file + ' is out of date');
  }
});

test('every size is the castle enlarged by whole pixels, centred, filling most of the square', () => {
  const src = Icons.pixels('clackmoor');
  for (const size of App.SIZES) {
    const { width, height, rgba } = readPng(App.png(size));
    assert.deepEqual([width, height], [size, size]);
    const { scale, margin } = App.layout(size);
    assert.ok(scale >= 1 && scale * Icons.N >= 0.75 * size, `${size}: ${scale}×`);
    for (let y = 0; y < size; y++) {
      for (let x = 0; x < size; x++) {
        const sx = Math.floor((x - margin) / scale);
        const sy = Math.floor((y - margin) / scale);
        const inside = x >= margin && y >= margin && sx < Icons.N && sy < Icons.N;
        const want = inside ? [...src.subarray((sy * Icons.N + sx) * 4, (sy * Icons.N + sx) * 4 + 4)] : [0, 0, 0, 0];
        assert.deepEqual([...rgba.subarray((y * size + x) * 4, (y * size + x) * 4 + 4)], want, `${size} px at ${x},${y}`);
      }
    }
  }
});

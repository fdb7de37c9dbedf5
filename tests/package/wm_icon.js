#!/usr/bin/env node
// Compares a window's _NET_WM_ICON with a PNG icon.
// Usage: xprop -id W -notype 32c _NET_WM_ICON | node wm_icon.js icon.png
// Prints the sizes the window carries; exits 1 when none of them has the
// PNG's size or that one differs in any pixel (transparent ones compare by
// their alpha alone).
'use strict';
const fs = require('fs');
const { readPng } = require('../support/png.js');

// The icons of the property: [{width, height, argb: [...]}].
function readProperty(text) {
  const values = (text.split('=')[1] || '').split(',').map((v) => Number(v.trim())).filter((v) => !Number.isNaN(v));
  const icons = [];
  for (let i = 0; i + 2 <= values.length;) {
    const width = values[i];
    const height = values[i + 1];
    icons.push({ width, height, argb: values.slice(i + 2, i + 2 + width * height) });
    i += 2 + width * height;
  }
  return icons;
}

function main() {
  const png = readPng(fs.readFileSync(process.argv[2]));
  const icons = readProperty(fs.readFileSync(0, 'utf8'));
  console.log('sizes ' + (icons.map((i) => i.width + 'x' + i.height).join(' ') || 'none'));
  const icon = icons.find((i) => i.width === png.width && i.height === png.height);
  if (!icon) {
    console.log(`no ${png.width}x${png.height} icon`);
    process.exit(1);
  }
  let differ = 0;
  for (let p = 0; p < png.width * png.height; p++) {
    const v = icon.argb[p] >>> 0;
    const got = [(v >>> 16) & 255, (v >>> 8) & 255, v & 255, v >>> 24];
    const want = [...png.rgba.subarray(p * 4, p * 4 + 4)];
    const same = want[3] === 0 ? got[3] === 0 : got.every((c, k) => c === want[k]);
    if (!same) differ++;
  }
  console.log(`${differ} of ${png.width * png.height} pixels differ`);
  process.exit(differ === 0 ? 0 : 1);
}

main();

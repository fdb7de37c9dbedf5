#!/usr/bin/env node
// Renders the Champion's portrait in a row of loadouts (nothing worn, every
// rarity, the legendary pieces) into one PNG, enlarged, so it can be looked over.
// Usage: node tools/portrait-sheet.js [out.png] [--scale N]
'use strict';
const fs = require('fs');
const path = require('path');
const { portrait } = require('../web/assets/js/fortress-art.js');
const { encodePng } = require('./icon-sheet.js');

const SLOTS = ['weapon', 'helm', 'armor', 'shield', 'boots', 'amulet'];
const GAP = 6;
const BG = [58, 62, 74];

const all = (r) => Object.fromEntries(SLOTS.map((slot) => [slot, { r }]));

// The loadouts shown, left to right.
const LOADOUTS = [
  ['nothing', {}],
  ...[0, 1, 2, 3].map((r) => ['rarity ' + r, all(r)]),
  ['legendary', { ...all(3), weapon: { r: 4, leg: 'emberfall' }, helm: { r: 4, leg: 'first-crown' }, shield: { r: 4, leg: 'aegis' } }],
  ['stormfury', { ...all(2), weapon: { r: 4, leg: 'stormfury' }, armor: { r: 4, leg: 'mountain-heart' } }],
  ['mixed', { weapon: { r: 1 }, helm: { r: 3 }, boots: { r: 4, leg: 'windstriders' }, amulet: { r: 4, leg: 'star-fortune' } }],
];

function sheet(loadouts, scale) {
  const cw = 32 * scale + GAP;
  const ch = 44 * scale + GAP;
  const width = loadouts.length * cw + GAP;
  const height = ch + GAP;
  const out = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) out.set([...BG, 255], i * 4);
  loadouts.forEach(([, eq], n) => {
    const { w, h, data } = portrait(eq);
    for (let y = 0; y < h * scale; y++) {
      for (let x = 0; x < w * scale; x++) {
        const s = (Math.floor(y / scale) * w + Math.floor(x / scale)) * 4;
        const a = data[s + 3] / 255;
        const o = ((GAP + y) * width + GAP + n * cw + x) * 4;
        for (let c = 0; c < 3; c++) out[o + c] = Math.round(out[o + c] * (1 - a) + data[s + c] * a);
      }
    }
  });
  return encodePng(width, height, out);
}

if (require.main === module) {
  const args = process.argv.slice(2);
  const at = args.indexOf('--scale');
  const scale = at >= 0 ? Number(args.splice(at, 2)[1]) : 5;
  const out = args[0] || 'portraits.png';
  fs.writeFileSync(out, sheet(LOADOUTS, scale));
  console.log(path.resolve(out) + ': ' + LOADOUTS.map(([name]) => name).join(', '));
}

module.exports = { LOADOUTS, sheet };

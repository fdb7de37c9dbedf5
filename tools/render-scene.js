#!/usr/bin/env node
// Renders the castle scene to PNG without a browser: one view, or a contact
// sheet of all eight tiers by day, at dusk, at night and in winter.
// Usage:
//   node tools/render-scene.js out.png [--tier N] [--phase day|dusk|night] [--winter]
//        [--build] [--site LAID/OF] [--stock N] [--relics a,b] [--wall damaged|ruin]
//        [--frame N] [--thumb] [--scale N]
//   node tools/render-scene.js --sheet out.png [--scale N]
'use strict';
const fs = require('fs');
const path = require('path');
const Art = require('../web/assets/js/fortress-art.js');
const { encodePng } = require('./icon-sheet.js');

const USAGE = 'usage: render-scene.js out.png [--tier N] [--phase P] [--winter] [--build] [--site L/O] ' +
  '[--stock N] [--relics a,b] [--wall damaged|ruin] [--frame N] [--thumb] [--scale N] | --sheet out.png [--scale N]';
const LOOKS = [
  { phase: 'day', winter: false }, { phase: 'dusk', winter: false },
  { phase: 'night', winter: false }, { phase: 'day', winter: true },
];
const GAP = 2;
const CONDS = { damaged: 1, ruin: 2 };

// A settled castle of the tier: the village buildings well along, all standing.
function sampleView(tier, look) {
  const lvl = 4 + 3 * tier;
  const buildings = { market: { lvl, cond: 0 }, barracks: { lvl, cond: 0 }, wall: { lvl, cond: 0 }, forge: { lvl, cond: 0 } };
  if (tier >= 0) buildings.tower = { lvl: 1, cond: 0 };
  if (tier >= 1) buildings.stable = { lvl: 1, cond: 0 };
  if (tier >= 2) buildings.siege = { lvl: 1, cond: 0 };
  if (tier >= 3) buildings.chapel = { lvl: 1, cond: 0 };
  return { tier, phase: look.phase, winter: look.winter, buildings, relics: [], frame: 0, troops: 0 };
}

function parseArgs(argv) {
  const o = { out: null, sheet: false, scale: 1, view: { tier: 0, phase: 'day', frame: 0, buildings: {} } };
  const v = o.view;
  const num = (s) => {
    const n = Number(s);
    if (!Number.isFinite(n)) throw new Error(USAGE);
    return n;
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--sheet') o.sheet = true;
    else if (a === '--scale') o.scale = num(argv[++i]);
    else if (a === '--tier') v.tier = num(argv[++i]);
    else if (a === '--phase') v.phase = argv[++i];
    else if (a === '--winter') v.winter = true;
    else if (a === '--build') v.build = true;
    else if (a === '--thumb') v.thumb = true;
    else if (a === '--frame') v.frame = num(argv[++i]);
    else if (a === '--stock') v.stock = num(argv[++i]);
    else if (a === '--relics') v.relics = argv[++i].split(',');
    else if (a === '--site') {
      const [laid, of] = String(argv[++i]).split('/').map(num);
      v.site = { laid, of };
    } else if (a === '--wall') {
      const cond = CONDS[argv[++i]];
      if (cond === undefined) throw new Error(USAGE);
      v.buildings.wall = { lvl: 5, cond };
    } else if (a.startsWith('--')) throw new Error(USAGE);
    else o.out = a;
  }
  if (!o.out || !(o.scale >= 1)) throw new Error(USAGE);
  o.scale = Math.floor(o.scale);
  return o;
}

// Copies an RGBA picture into a larger one at (x, y), enlarged by whole pixels.
function paste(dst, dw, src, sw, sh, x, y, scale) {
  for (let j = 0; j < sh * scale; j++) {
    for (let i = 0; i < sw * scale; i++) {
      const s = (Math.floor(j / scale) * sw + Math.floor(i / scale)) * 4;
      const d = ((y + j) * dw + x + i) * 4;
      for (let c = 0; c < 4; c++) dst[d + c] = src[s + c];
    }
  }
}

function renderView(view, scale) {
  const pic = Art.render(view);
  const out = new Uint8Array(pic.w * pic.h * scale * scale * 4);
  paste(out, pic.w * scale, pic.data, pic.w, pic.h, 0, 0, scale);
  return encodePng(pic.w * scale, pic.h * scale, out);
}

// Eight rows (tiers) by four columns (day, dusk, night, winter).
function renderSheet(scale) {
  const cw = Art.W * scale;
  const ch = Art.H * scale;
  const width = LOOKS.length * (cw + GAP) + GAP;
  const height = 8 * (ch + GAP) + GAP;
  const out = new Uint8Array(width * height * 4).fill(255);
  for (let tier = 0; tier < 8; tier++) {
    LOOKS.forEach((look, col) => {
      const pic = Art.render(sampleView(tier, look));
      paste(out, width, pic.data, pic.w, pic.h, GAP + col * (cw + GAP), GAP + tier * (ch + GAP), scale);
    });
  }
  return encodePng(width, height, out);
}

function main() {
  const o = parseArgs(process.argv.slice(2));
  const png = o.sheet ? renderSheet(o.scale) : renderView(o.view, o.scale);
  fs.writeFileSync(o.out, png);
  console.log(path.resolve(o.out));
}

if (require.main === module) {
  try {
    main();
  } catch (err) {
    console.error(err.message);
    process.exit(1);
  }
}

module.exports = { sampleView, renderSheet, renderView, parseArgs, LOOKS };

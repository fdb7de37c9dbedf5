#!/usr/bin/env node
// A contact sheet of the dungeon picture at its states, for looking at it as a
// player would: a dungeon at the start, walking, fighting a pack, fighting a
// boss with typing, won and lost; a raid of twenty at the start, fighting and
// lost; every place's theme at the start. The part the camera shows during a
// run is outlined. Usage: node tools/dungeon-sheet.js out.png [--scale N] [--t MS]
'use strict';
const fs = require('fs');
const path = require('path');
require('../web/assets/js/fortress-art.js');
const D = require('../web/assets/js/art/dungeon.js');
const { encodePng } = require('./icon-sheet.js');

const GAP = 2;
const PARTY5 = [
  { cls: 'warden', role: 'tank' }, { cls: 'priest', role: 'heal' }, { cls: 'ranger', role: 'dps' },
  { cls: 'mage', role: 'dps' }, { cls: 'hero', role: 'dps' },
];
const RAID20 = Array.from({ length: 20 }, (_, k) => PARTY5[k % 5]);

const results = (n, won, lost) => Array.from({ length: n }, (_, i) => (i < won ? true : i === won && lost ? false : null));
const run = (place, n, party, step, segP, focus) => ({
  place, running: true, step, segP, results: results(n, step, false), reached: step, party, focus, lost: false, n,
});
const after = (place, n, party, won, wonAll) => ({
  place, running: false, step: Math.min(n - 1, won), segP: 1, results: results(n, won, !wonAll), reached: wonAll ? n : won,
  party, focus: 0, lost: !wonAll, n,
});

function cells() {
  const out = [
    run('barrow', 5, PARTY5, 0, 0, 0),
    run('barrow', 5, PARTY5, 1, 0.4, 0),
    run('barrow', 5, PARTY5, 2, 0.85, 0.3),
    run('barrow', 5, PARTY5, 3, 0.9, 1),
    after('barrow', 5, PARTY5, 5, true),
    after('barrow', 5, PARTY5, 3, false),
    run('r-sauros', 7, RAID20, 0, 0.1, 0),
    run('r-sauros', 7, RAID20, 6, 0.8, 1),
    after('r-sauros', 7, RAID20, 4, false),
  ];
  for (const place of Object.keys(D.THEME)) {
    const n = place.startsWith('r-') ? 7 : 5;
    out.push(run(place, n, n === 7 ? RAID20 : PARTY5, 1, 0.8, 0.5));
  }
  return out;
}

function outline(data, f) {
  const mark = (x, y) => {
    if (x < 0 || y < 0 || x >= D.W || y >= D.H || (x + y) % 2) return;
    data.set([255, 255, 255, 255], 4 * (y * D.W + x));
  };
  for (let x = f.x; x < f.x + f.w; x++) {
    mark(x, f.y);
    mark(x, f.y + f.h - 1);
  }
  for (let y = f.y; y < f.y + f.h; y++) {
    mark(f.x, y);
    mark(f.x + f.w - 1, y);
  }
}

function sheet(views, scale, t) {
  const cols = 4;
  const cw = D.W * scale + GAP;
  const ch = D.H * scale + GAP;
  const width = cols * cw + GAP;
  const height = Math.ceil(views.length / cols) * ch + GAP;
  const out = new Uint8Array(width * height * 4).fill(255);
  views.forEach((view, k) => {
    const pic = D.drawDungeon(view, t, 1.6, {});
    if (view.running) outline(pic.data, pic.frame);
    const x0 = GAP + (k % cols) * cw;
    const y0 = GAP + Math.floor(k / cols) * ch;
    for (let j = 0; j < D.H * scale; j++) {
      for (let i = 0; i < D.W * scale; i++) {
        const s = (Math.floor(j / scale) * D.W + Math.floor(i / scale)) * 4;
        out.set(pic.data.subarray(s, s + 4), ((y0 + j) * width + x0 + i) * 4);
      }
    }
  });
  return encodePng(width, height, out);
}

function main(argv) {
  let out = null;
  let scale = 2;
  let t = 1000;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--scale') scale = Math.floor(Number(argv[++i]));
    else if (argv[i] === '--t') t = Number(argv[++i]);
    else if (!argv[i].startsWith('--')) out = argv[i];
    else throw new Error('usage: dungeon-sheet.js out.png [--scale N] [--t MS]');
  }
  if (!out || !(scale >= 1) || !Number.isFinite(t)) throw new Error('usage: dungeon-sheet.js out.png [--scale N] [--t MS]');
  fs.writeFileSync(out, sheet(cells(), scale, t));
  console.log(path.resolve(out));
}

if (require.main === module) {
  try {
    main(process.argv.slice(2));
  } catch (err) {
    console.error(err.message);
    process.exit(1);
  }
}

module.exports = { cells, run, after, PARTY5, RAID20 };

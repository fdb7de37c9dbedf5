#!/usr/bin/env node
// Contact sheets of the living scene, for looking at it as a player would:
//   --life out.png     a mid-game and a late-game castle with every decoration
//                      slot filled, by day and night, in summer and winter
//   --battle out.png   a late-game battle at 0, 40, 85 and 100 %, won and lost
//   --decos out.png    every decoration id in its slot, one cell each
//   --busy out.png     the busiest scenes: a battle mid-fight with chests
//                      waiting, in winter, with a ruined wall, at tiers 2, 5
//                      and 7, by day and at dusk
// Usage: node tools/scene-sheets.js --life|--battle|--decos|--busy out.png [--scale N] [--frame N]
'use strict';
const fs = require('fs');
const path = require('path');
const Art = require('../web/assets/js/fortress-art.js');
const Rules = require('../web/assets/js/fortress.js');
const { encodePng } = require('./icon-sheet.js');

const USAGE = 'usage: scene-sheets.js --life|--battle|--decos|--busy out.png [--scale N] [--frame N]';
const GAP = 2;

const levels = (lvl, tier) => {
  const b = { barracks: lvl, market: lvl, forge: lvl, wall: lvl, tower: 1 };
  if (tier >= 1) b.stable = 1;
  if (tier >= 2) b.siege = 1;
  if (tier >= 3) b.chapel = 1;
  return Object.fromEntries(Object.entries(b).map(([id, l]) => [id, { lvl: l, cond: 0 }]));
};

const MID = { tier: 3, buildings: levels(9, 3), troops: 40, units: { militia: 24, spear: 8, archer: 8 }, fallen: 20 };
const LATE = {
  tier: 7, buildings: levels(16, 7), troops: 400, fallen: 3000,
  units: { militia: 120, spear: 80, archer: 80, knight: 60, catapult: 20, paladin: 40 },
};
const HERO = { armor: 4, helm: 3, weapon: 4, shield: 2, legend: true };

// Each cell of the life sheet fills every slot with a different piece.
const DECO_SETS = [
  { banner: 'b-check', roof: 'r-blue', yard: 'y-fountain', pet: 'p-dog', gate: 'g-torch', clearing: 'k-tent' },
  { banner: 'b-purple', roof: 'r-copper', yard: 'y-fire', pet: 'p-peacock', gate: 'g-garland', clearing: 'k-camp' },
  { banner: 'c-crown', roof: 'r-slate', yard: 'c-yule', pet: 'c-ginger', gate: 'c-holly', clearing: 'k-hay' },
  { banner: 'b-dragon', roof: 'r-gold', yard: 'y-golden', pet: 'p-unicorn', gate: 'g-golden', clearing: 'k-shrine' },
  { banner: 'b-stripe', roof: 'r-purple', yard: 'y-maypole', pet: 'p-goat', gate: 'g-shields', clearing: 'k-cart' },
  { banner: 'b-green', roof: 'r-red', yard: 'y-knight', pet: 'p-stag', gate: 'g-skulls', clearing: 'k-statue' },
  { banner: 'b-white', roof: 'r-slate', yard: 'c-yule', pet: 'p-dragon', gate: 'g-golden', clearing: 'k-camp' },
  { banner: 'b-black', roof: 'r-blue', yard: 'y-bones', pet: 'p-cat', gate: 'g-torch', clearing: 'k-tent' },
];
const LOOKS = [
  { phase: 'day', winter: false }, { phase: 'night', winter: false },
  { phase: 'day', winter: true }, { phase: 'night', winter: true },
];

function lifeCells(frame) {
  const cells = [];
  [MID, LATE].forEach((base, row) => {
    LOOKS.forEach((look, col) => {
      cells.push({
        ...base, ...look, frame, hero: HERO, chests: [0, 1, 2, 3, { r: 2, gift: true }], blood: row ? 0.7 : 0.3,
        deco: DECO_SETS[row * 4 + col], approach: { p: 0.5 },
      });
    });
  });
  return { cols: 4, cells };
}

function battleCells(frame) {
  const cells = [];
  for (const won of [true, false]) {
    for (const t of [0, 0.4, 0.85, 1]) {
      cells.push({
        ...LATE, phase: 'dusk', frame, hero: HERO, chests: [1, 3],
        anim: { type: 'wave', t, won, boss: !won, frost: false, fallen: won ? 3 : 12 },
        blood: t >= 0.85 ? 0.6 : 0.2,
      });
    }
  }
  return { cols: 4, cells };
}

function busyCells(frame) {
  const cells = [];
  for (const tier of [2, 5, 7]) {
    const base = tier === 2 ? { ...MID, tier, buildings: levels(9, 2) } : { ...LATE, tier };
    const buildings = { ...base.buildings, wall: { lvl: base.buildings.wall.lvl, cond: 2 } };
    for (const phase of ['day', 'dusk']) {
      cells.push({
        ...base, buildings, phase, winter: true, frame, hero: HERO, chests: [0, 1, 2, 3, { r: 2, gift: true }],
        anim: { type: 'wave', t: 0.6, won: true, boss: true, frost: true, fallen: 4 }, blood: 0.6,
      });
    }
  }
  return { cols: 2, cells };
}

function decoCells(frame) {
  const cells = Rules.DECO.map((d) => ({
    ...MID, phase: 'day', frame, winter: d.season === 'winter', deco: { [d.slot]: d.id },
  }));
  return { cols: 8, cells };
}

function paste(dst, dw, src, x, y, scale) {
  for (let j = 0; j < Art.H * scale; j++) {
    for (let i = 0; i < Art.W * scale; i++) {
      const s = (Math.floor(j / scale) * Art.W + Math.floor(i / scale)) * 4;
      dst.set(src.subarray(s, s + 4), ((y + j) * dw + x + i) * 4);
    }
  }
}

function sheet({ cols, cells }, scale) {
  const cw = Art.W * scale + GAP;
  const ch = Art.H * scale + GAP;
  const rows = Math.ceil(cells.length / cols);
  const width = cols * cw + GAP;
  const height = rows * ch + GAP;
  const out = new Uint8Array(width * height * 4).fill(255);
  cells.forEach((view, k) => {
    const pic = Art.render(view);
    paste(out, width, pic.data, GAP + (k % cols) * cw, GAP + Math.floor(k / cols) * ch, scale);
  });
  return encodePng(width, height, out);
}

const KINDS = { '--life': lifeCells, '--battle': battleCells, '--decos': decoCells, '--busy': busyCells };

function main(argv) {
  let kind = null;
  let out = null;
  let scale = 2;
  let frame = 24;
  for (let i = 0; i < argv.length; i++) {
    if (KINDS[argv[i]]) kind = KINDS[argv[i]];
    else if (argv[i] === '--scale') scale = Math.floor(Number(argv[++i]));
    else if (argv[i] === '--frame') frame = Math.floor(Number(argv[++i]));
    else if (!argv[i].startsWith('--')) out = argv[i];
    else throw new Error(USAGE);
  }
  if (!kind || !out || !(scale >= 1) || !(frame >= 0)) throw new Error(USAGE);
  fs.writeFileSync(out, sheet(kind(frame), scale));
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

module.exports = { lifeCells, battleCells, decoCells, busyCells, MID, LATE };

#!/usr/bin/env node
// A late game's save envelope for the idle benches: the last tier, every
// building high, all 48 decorations found with one placed in each slot, the
// whole map explored, relics, achievements and a full log of 80 lines; the
// introduction seen. Prints the envelope.
'use strict';
const F = require('../../web/assets/js/fortress.js');

const now = Date.now();
const s = F.create(11, now - 200 * 86400000);
s.tier = F.CFG.tiers.length - 1;
s.gold = 4.2e6;
for (const id of Object.keys(s.buildings)) s.buildings[id].lvl = 30;
s.troops = { militia: 5, spear: 10, archer: 20, knight: 40, catapult: 30, paladin: 30 };
s.wave.n = 940;
s.map.explored = s.map.tiles.length;
for (const d of F.DECO) s.curios[d.id] = 1;
for (const slot of Object.keys(s.deco)) {
  const d = F.DECO.find((x) => x.slot === slot);
  if (d) s.deco[slot] = d.id;
}
s.relics = F.RELICS.slice(0, 12).map((r) => r.id);
for (const a of F.ACHIEVEMENTS.slice(0, 20)) s.ach[a.id] = now - 3 * 86400000;
const log = Array.from({ length: 80 }, (_, i) => ({
  t: '10:' + String(i % 60).padStart(2, '0'), ic: 'enemy', text: 'Wave ' + (900 + i) + ' ✓ +12k{gold} {skull}2{militia}', cls: 'won',
}));
console.log(JSON.stringify({ state: s, log, extra: { ui: { tab: 'castle', intro: true } } }));

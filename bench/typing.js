// A minute of steady typing fed to the castle rules, with the scene drawn
// from the view record ten times a second: counts rebuilds of the unmoving layer.
'use strict';
const F = require('../web/assets/js/fortress.js');
const Art = require('../web/assets/js/fortress-art.js');
const Scene = require('../web/views/scene.js');

// keysPerSecond typed for `seconds`, flushed every 250 ms; returns the rebuilds.
function typingRebuilds(s, start, seconds, keysPerSecond) {
  Art.clearCache();
  Art.render(Scene.viewRecord(s, start, { lon: 0 }));
  const before = Art.builds();
  let frame = 0;
  for (let ms = 100; ms <= seconds * 1000; ms += 100) {
    const now = start + ms;
    if (ms % 250 === 0) F.input(s, { keys: keysPerSecond / 4, clicks: 0 }, now);
    Art.render(Scene.viewRecord(s, now, { lon: 0, frame: ++frame }));
  }
  return Art.builds() - before;
}

// A castle in the middle of the game: stone keep, buildings on, some gold saved.
function midGame(now) {
  const s = F.create(7, now);
  s.tier = 2;
  for (const id of ['market', 'barracks', 'wall', 'forge']) s.buildings[id].lvl = 10;
  s.buildings.tower.lvl = 1;
  s.troops = { militia: 20, spear: 10 };
  s.gold = 0.3 * F.sectionCost(s);
  return s;
}

module.exports = { typingRebuilds, midGame };

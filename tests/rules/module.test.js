'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { F, T0, withoutClockOrChance } = require('../support');

const FILE = path.join(__dirname, '../../web/assets/js/fortress.js');

test('the public operations lead the exported table, in their order', () => {
  const publicOrder = [
    '_fallenShare', 'rand', 'goldPerKey', 'relicFx', 'giveRelic', 'VERSION', 'CFG', 'RELICS', 'ACHIEVEMENTS',
    'checkAch', 'create', 'migrate', 'input', 'build', 'startTier', 'canStartTier', 'canBuild', 'buildingCost',
    'train', 'autoTrain', 'prestige', 'preview', 'score', 'power', 'slots', 'troopCount', 'tierPower',
    'waveStrength', 'winChance', 'threat', 'cap', 'dayKey', 'isoWeek', 'skyPhase', 'tileCost', 'unitUnlocked',
    'nextGoal', 'sectionCost', 'onceOpen', 'openChest', 'chestNeed', 'setDone', 'setsDone', 'DECO', 'DECO_BY_ID',
    'DECO_START', 'SLOTS', 'RARITY', 'equip', 'trade', 'dupes', 'decoCount', 'decoWave', 'decoNext', 'chestPrice',
    'buyChest', 'season', 'earnChest', 'TASKS', 'checkTask', 'taskHave', 'taskGold', 'edge', 'lootMult', 'dayRate',
    'dayGold', 'buildGain', 'tierThreat', 'unitCost', 'GEAR', 'GEAR_BY_SLOT', 'SETS', 'SET_BY_ID', 'LEGENDS',
    'LEGEND_BY_ID', 'PARTS', 'PART_BY_ID', 'rollPart', 'legendState', 'forgeLegend', 'gearBase', 'gearPower',
    'gearCapped', 'gearName', 'gearIcon', 'gearValue', 'gearFx', 'gearUp', 'setCount', 'rollGear', 'gainGear',
    'equipGear', 'equipBest', 'scrapGear', 'scrapJunk', 'scrapGold', 'reforge', 'reforgeCost', 'heroPower',
    'troopRaw', 'heroRaw', 'heroAway',
  ];
  assert.deepEqual(Object.keys(F).slice(0, publicOrder.length), publicOrder);
  for (const key of ['piecewise', 'newDay', 'newWeek', 'newHero', 'rollDay', 'buildDay', 'fameMult', 'eff']) {
    assert.equal(typeof F[key], 'function', key);
  }
});

test('as a page script the module installs the same table as the global Fortress', () => {
  const page = { window: {} };
  vm.runInNewContext(fs.readFileSync(FILE, 'utf8'), page);
  assert.ok(page.Fortress, 'global Fortress');
  assert.deepEqual(Object.keys(page.Fortress), Object.keys(F));
  const s = page.Fortress.create(1, T0);
  assert.equal(JSON.stringify(s), JSON.stringify(F.create(1, T0)));
});

test('the rules read neither the clock nor a random source of their own', () => {
  withoutClockOrChance(() => {
    const s = F.create(3, T0);
    let now = T0;
    for (let i = 0; i < 3000; i++) {
      now += i % 1000 === 999 ? 26 * 3600000 : 250;
      F.input(s, { keys: 6, clicks: 1, meters: 1 }, now);
      if (i % 150 === 0) {
        F.autoTrain(s);
        for (const id of Object.keys(F.CFG.buildings)) F.build(s, id);
        F.startTier(s);
        F.preview(s);
        F.nextGoal(s);
        F.buildGain(s, 'market');
      }
    }
    assert.ok(s.totals.waves > 0);
  });
});

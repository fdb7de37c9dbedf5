// Tooltip cards of the Expedition tab, made from states and keys.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { T0, fresh } = require('../support');
const X = require('../../web/assets/js/expedition.js');
const V = require('../../web/exp-ui.js');

function game() {
  const s = fresh();
  X.ensure(s);
  return s;
}

const text = (html) => html.replace(/<[^>]*>/g, ' ').replace(/&#39;/g, "'").replace(/\s+/g, ' ');
const byClass = (s, cls) => s.exp.roster.find((m) => m.cls === cls);
const bagItem = (s, ...args) => {
  const it = X.item(s, ...args);
  s.exp.bag.push(it);
  return it;
};

test('cards for places, empty slots, spells and members', () => {
  const s = game();
  const warden = byClass(s, 'warden');
  const offer = X.tavern(s, T0).offers[0];
  const cases = [
    // key, texts shown
    ['xp:home', ['Your fortress', 'everything sets out from here']],
    ['xp:barrow', ['Mossy Barrow', 'Dungeon · 5', 'Lv 1–5', 'Grimbald the Barrow King final', '11 min · cleared 0×']],
    ['xp:r-cathedral', ['Raid · 20', 'Lv 25+', '“The sea took the cathedral', 'clear Frostfang Pass first']],
    ['xn:helm', ['Head', 'empty', 'bosses drop loot']],
    ['xs:' + warden.id + ':3', ['Last Stand', 'Warden', 'Level 14', '“Once per run: a lost boss fight is fought again”.',
      'once per run: refight a lost boss', 'learnt at level 14']],
    ['xs:hero:1', ['Whirlwind', 'Champion (Damage)', '+0.6 Lv vs. packs', 'learnt at level 4']],
    ['xs:' + warden.id + ':0', ['Taunt', 'Level 1']],
    ['xm:' + warden.id, [warden.name, 'Warden', 'Level 1', 'effective', '0/150 xp', 'Taunt', 'trains in the barracks: 30% xp while others fight']],
    ['xm:' + offer.id, [offer.name, X.className(offer)]],
  ];
  for (const [key, texts] of cases) {
    const shown = text(V.ttExtra(s, {}, key, T0));
    for (const t of texts) assert.ok(shown.includes(t), key + ' shows ' + t + ' in: ' + shown);
  }
  assert.ok(!text(V.ttExtra(s, {}, 'xs:' + warden.id + ':0', T0)).includes('learnt at'), 'a learnt spell says nothing of learning');
  assert.ok(!text(V.ttExtra(s, {}, 'xm:hero', T0)).includes('trains in the barracks'), 'the Champion does not train');
  assert.ok(!text(V.ttExtra(s, {}, 'xm:' + offer.id, T0)).includes('trains in the barracks'), 'nor does a tavern offer');
  for (const key of ['xp:nowhere', 'xn:tail', 'xs:nobody:0', 'xs:hero:9', 'xm:nobody', 'xi:i999', 'xe:hero:helm', 'xq:1', 'xp']) {
    assert.equal(V.ttExtra(s, {}, key, T0), '', key);
  }
});

test('a member on a run says so and does not train', () => {
  const s = game();
  const ids = s.exp.roster.map((m) => m.id);
  X.start(s, 'barrow', ids.slice(0, 2), T0);
  const shown = text(V.ttExtra(s, {}, 'xm:' + ids[0], T0));
  assert.ok(shown.includes('on a run'));
  assert.ok(!shown.includes('trains in the barracks'));
  assert.ok(text(V.ttExtra(s, {}, 'xm:' + ids[2], T0)).includes('trains in the barracks'));
});

test('the item card tells what a piece does for a member', () => {
  const s = game();
  const warden = byClass(s, 'warden');
  const ranger = byClass(s, 'ranger');
  const mage = byClass(s, 'mage');
  const priest = byClass(s, 'priest');
  const chapel = X.PLACE_BY_ID.chapel;
  const staff = X.item(s, 'weapon', 3, 9, 'heal', chapel, chapel.bosses[0], 'staff');
  const shield = X.item(s, 'shield', 1, 5, 'tank', null, null, 'shield');
  const orb = X.item(s, 'shield', 1, 5, 'dps', null, null, 'orb');
  const hood = X.item(s, 'helm', 2, 6, 'heal', chapel, null);
  const worn = Object.assign(X.item(s, 'armor', 0, 4, 'tank', null, null), { worn: 2 });
  const cases = [
    // item, member, texts shown
    [staff, null, ['Staff · two-handed', 'Epic', 'Item Level 9 (+4)', 'Healer', 'Priest, Mage', 'Sunken Chapel']],
    [shield, X.member(s, 'hero'), ["the Champion's gear comes from the Hero tab"]],
    [shield, ranger, ["a Ranger can't use this"]],
    [orb, mage, [mage.name + ' holds a two-handed staff', 'Off-hand · Orb']],
    [hood, warden, ['Head', 'Item Level 6 (+2)', 'not made for a tank (−3)', '▲ +0.33 Lv for ' + warden.name]],
    [hood, priest, ['▲ +0.58 Lv for ' + priest.name]],
    [worn, warden, ['Chest', 'Item Level 4', 'damaged ×2 (−4)', '▲ +0.25 Lv for ' + warden.name]],
  ];
  for (const [it, m, texts] of cases) {
    const shown = text(V.xItemCard(s, it, { member: m }));
    for (const t of texts) assert.ok(shown.includes(t), it.name + ' shows ' + t + ' in: ' + shown);
  }
  assert.ok(!text(V.xItemCard(s, hood, { member: priest })).includes('not made for'), 'made for the priest');
  assert.ok(!text(V.xItemCard(s, worn, {})).includes('(+'), 'a common piece has no rarity bonus');
  assert.ok(V.xItemCard(s, staff, {}).startsWith('<div class="ttc r3"'), 'coloured by rarity');
  const weaker = Object.assign(X.item(s, 'helm', 0, 1, 'heal', null, null), {});
  assert.ok(text(V.xItemCard(s, weaker, { member: warden })).includes('▼ −0.25 Lv for ' + warden.name));
});

test('a bag card names who gains most, what a click does and what the member wears', () => {
  const s = game();
  const warden = byClass(s, 'warden');
  const priest = byClass(s, 'priest');
  const hood = bagItem(s, 'helm', 2, 6, 'heal', null, null);
  const junk = bagItem(s, 'helm', 0, 1, 'tank', null, null);
  const price = V.X.sellGold(s, hood);
  const cases = [
    // ui record, texts shown, texts absent
    [{ view: 'map' }, ['best for ' + priest.name + ' (+0.58 Lv)', 'sell ' + price], ['click', 'Worn by']],
    [{ view: 'company', sel: warden.id }, ['click: give to ' + warden.name + ' · sell ' + price, 'Worn by ' + warden.name, "Recruit's Greathelm"], []],
    [{ view: 'company', sel: warden.id, sell: true }, ['click to sell · ' + price], ['give to']],
    [{ view: 'company', sel: 'hero' }, ["the Champion's gear comes from the Hero tab", 'sell ' + price], ['give to', 'Worn by']],
  ];
  for (const [x, shown, absent] of cases) {
    const card = text(V.ttExtra(s, { x }, 'xi:' + hood.id, T0));
    for (const t of shown) assert.ok(card.includes(t), JSON.stringify(x) + ' shows ' + t + ' in: ' + card);
    for (const t of absent) assert.ok(!card.includes(t), JSON.stringify(x) + ' hides ' + t);
  }
  assert.ok(text(V.ttExtra(s, {}, 'xi:' + junk.id, T0)).includes('helps nobody right now'));
  X.start(s, 'barrow', [warden.id], T0);
  const away = text(V.ttExtra(s, { x: { view: 'company', sel: warden.id } }, 'xi:' + hood.id, T0));
  assert.ok(!away.includes('give to'), 'nothing is given to a member on a run');
  assert.ok(!text(V.ttExtra(s, {}, 'xe:' + warden.id + ':helm', T0)).includes('take off'), 'nor taken off');
  assert.ok(text(V.ttExtra(s, {}, 'xe:' + priest.id + ':helm', T0)).includes('click to take off'));
});

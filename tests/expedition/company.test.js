'use strict';
// The company: who may carry what, levels of gear, the bag, the tavern and
// the record's making and upgrade.
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, X, T0, json, company, byClass, gearUp, add, draws } = require('../support/expedition.js');

const DAY = 86400000;
const bagItem = (s, ...args) => {
  const it = X.item(s, ...args);
  s.exp.bag.push(it);
  return it;
};

test('a new record: four volunteers in recruit\'s gear, four numbers drawn', () => {
  const s = F.create(3, T0);
  const { n } = draws(s, () => X.ensure(s));
  assert.equal(n, 4);
  const ex = s.exp;
  assert.deepEqual(ex.roster.map((m) => [m.cls, m.lv, m.xp]), [['warden', 1, 0], ['priest', 1, 0], ['ranger', 1, 0], ['mage', 1, 0]]);
  assert.equal(new Set(ex.roster.map((m) => m.name)).size, 4);
  assert.deepEqual(Object.values(byClass(s, 'warden').eq).map((it) => it.name), [
    "Recruit's Sword", "Recruit's Greathelm", "Recruit's Breastplate", "Recruit's Shield", "Recruit's Sabatons", "Recruit's Talisman",
  ]);
  assert.equal(byClass(s, 'priest').eq.shield, null);
  assert.deepEqual(ex.hero, { role: 'dps', lv: { tank: 1, heal: 1, dps: 1 }, xp: { tank: 0, heal: 0, dps: 0 } });
  assert.equal(ex.nid, 27, 'four members and 22 items: priest and mage carry no off-hand');
  assert.equal(X.ensure(s), ex, 'a second call returns the same record');
  assert.equal(json(X.ensure(s)), json(ex));
});

test('slot levels: empty slots, off-role pieces, rarities and the Champion\'s castle pieces', () => {
  const s = company();
  const priest = gearUp(s, byClass(s, 'priest'), 10, 10);
  const helm = X.item(s, 'helm', 0, 10, 'tank', null, null);
  assert.equal(X.slotLv(priest, helm), 7, 'a tank\'s helm on a healer counts 3 less');
  assert.equal(X.slotLv(priest, null), 4);
  assert.equal(X.slotLv(priest, X.item(s, 'helm', 4, 10, 'heal', null, null)), 17);
  const hero = X.heroMember(s);
  assert.equal(X.slotLv(hero, null), -2, 'the Champion\'s empty slot counts its level − 3');
  assert.equal(X.slotLv(hero, { slot: 'helm', r: 3, lv: 9, q: 1, set: 'x' }), 1 + 4 + 1);
  assert.equal(X.slotLv(hero, { slot: 'helm', r: 2, lv: 9, q: 1 }), 3);
  // The priest's staff is two-handed: the off-hand counts it again.
  assert.equal(X.gearLv(priest), 10);
  assert.equal(X.effLv(priest), 10);
});

test('who may carry what: kinds by class, staves block off-hands', () => {
  const s = company();
  const [warden, priest, ranger, mage] = ['warden', 'priest', 'ranger', 'mage'].map((c) => byClass(s, c));
  const shield = bagItem(s, 'shield', 1, 5, 'tank', null, null, 'shield');
  const orb = bagItem(s, 'shield', 1, 5, 'dps', null, null, 'orb');
  const sword = bagItem(s, 'weapon', 1, 5, 'dps', null, null, 'sword');
  const staff = bagItem(s, 'weapon', 1, 5, 'dps', null, null, 'staff');
  const bow = bagItem(s, 'weapon', 1, 5, 'dps', null, null, 'bow');
  assert.equal(X.fits(priest, shield), false);
  assert.equal(X.fits(warden, shield), true);
  assert.equal(X.fits(ranger, bow) && !X.fits(mage, bow), true);
  assert.equal(X.fits(X.heroMember(s), X.item(s, 'helm', 1, 5, 'dps', null, null)), false);
  assert.equal(X.blocked(mage, orb), true);
  assert.equal(X.deltaFor(mage, orb), null);
  assert.equal(X.equip(s, mage.id, orb.id), false);
  assert.ok(X.equip(s, mage.id, sword.id));
  assert.equal(X.blocked(mage, orb), false);
  assert.ok(X.equip(s, mage.id, orb.id));
  assert.equal(mage.eq.shield, orb);
  // A staff back in the mage's hands sends the orb to the bag.
  assert.ok(X.equip(s, mage.id, staff.id));
  assert.equal(mage.eq.shield, null);
  assert.ok(s.exp.bag.includes(orb) && s.exp.bag.includes(sword));
  assert.ok(!s.exp.bag.includes(staff));
});

test('deltaFor counts a two-handed weapon in the off-hand too; bestFor picks the biggest gain', () => {
  const s = company();
  for (const m of s.exp.roster) gearUp(s, m, 5, 5);
  const ranger = byClass(s, 'ranger');
  const mage = byClass(s, 'mage');
  const staff = X.item(s, 'weapon', 0, 8, 'dps', null, null, 'staff');
  assert.equal(X.deltaFor(mage, staff), 6, 'weapon and off-hand both rise by 3');
  assert.equal(X.deltaFor(ranger, staff), null);
  const sword = X.item(s, 'weapon', 0, 8, 'dps', null, null, 'sword');
  // A sword replaces the staff in both slots' counts, the off-hand goes empty.
  assert.equal(X.deltaFor(mage, sword), 8 - 5 + (5 - 6 - 5));
  assert.equal(X.upFor(mage, sword), 0);
  const mask = X.item(s, 'helm', 2, 9, 'dps', null, null);
  assert.equal(X.bestFor(s, mask).cls, 'ranger', 'equal gains go to the first');
  const poor = X.item(s, 'helm', 0, 1, 'dps', null, null);
  assert.equal(X.bestFor(s, poor), null);
  mage.eq.helm = null;
  assert.equal(X.bestFor(s, mask), mage);
  assert.equal(X.bestFor(s, poor), mage, 'anything beats an empty slot');
});

test('equipBestAll puts every helpful piece on and leaves the rest', () => {
  const s = company();
  const good = [bagItem(s, 'helm', 2, 5, 'tank', null, null), bagItem(s, 'weapon', 1, 4, 'dps', null, null, 'bow')];
  const junk = bagItem(s, 'boots', 0, 1, 'dps', null, null);
  assert.equal(X.equipBestAll(s), 2);
  assert.equal(byClass(s, 'warden').eq.helm, good[0]);
  assert.equal(byClass(s, 'ranger').eq.weapon, good[1]);
  assert.ok(s.exp.bag.includes(junk));
  assert.equal(X.equipBestAll(s), 0);
});

test('selling: gold by rarity and item level; junk is what nobody could use', () => {
  const s = company();
  const rows = [[0, 1, 22], [1, 10, 80], [2, 5, 150], [3, 20, 900], [4, 40, 4000]];
  for (const [r, il, gold] of rows) assert.equal(X.sellGold(s, { r, il }), gold, `rarity ${r} level ${il}`);
  const junk = bagItem(s, 'boots', 0, 1, 'dps', null, null);
  const useful = bagItem(s, 'boots', 2, 9, 'dps', null, null);
  const before = s.gold;
  assert.equal(X.sellJunk(s), 22);
  assert.equal(s.gold, before + 22);
  assert.deepEqual(s.exp.bag, [useful]);
  assert.equal(X.sell(s, useful.id), X.sellGold(s, useful));
  assert.deepEqual(s.exp.bag, []);
});

test('sellJunk sells what only a member away on a run could use', () => {
  const s = company();
  for (const m of s.exp.roster) gearUp(s, m, 8, 8);
  const bow = bagItem(s, 'weapon', 2, 9, 'dps', null, null, 'bow');
  const helm = bagItem(s, 'helm', 2, 9, 'tank', null, null);
  const ranger = byClass(s, 'ranger');
  assert.ok(X.start(s, 'barrow', [ranger.id], T0));
  assert.equal(X.bestFor(s, bow), null, 'nobody at home gains');
  assert.ok(X.bestFor(s, helm), 'the warden at home gains');
  const gold = s.gold;
  assert.equal(X.sellJunk(s), X.sellGold(s, bow));
  assert.equal(s.gold, gold + X.sellGold(s, bow));
  assert.deepEqual(s.exp.bag, [helm]);
});

test('a bag of 40 after a dismissal keeps 40 by selling the weakest pieces', () => {
  const s = company();
  for (let i = 0; i < 40; i++) bagItem(s, 'amulet', 1, 10 + i, 'dps', null, null);
  const warden = byClass(s, 'warden');
  const gold = s.gold;
  assert.ok(X.dismiss(s, warden.id));
  assert.equal(s.exp.bag.length, 40);
  assert.equal(s.exp.roster.length, 3);
  // The warden's six recruit's pieces were the weakest.
  assert.ok(s.exp.bag.every((it) => it.il >= 10 && it.r === 1));
  assert.equal(s.gold - gold, 6 * 22);
});

test('the tavern: offers once a day, the wanted class first, veterans only from level 5', () => {
  const rows = [
    // roster classes, top level, first offer's class (null: any)
    [['warden', 'priest', 'ranger', 'mage'], 1, 'warden'],
    [['warden', 'warden', 'priest', 'ranger'], 1, 'priest'],
    [['warden', 'warden', 'priest', 'priest', 'ranger', 'mage', 'blade'], 1, null],
    [['warden', 'warden', 'priest', 'ranger', 'mage', 'blade', 'ranger'], 1, 'priest'],
    [['warden', 'warden', 'priest', 'priest', 'ranger', 'mage', 'blade', 'blade'], 1, 'priest'],
  ];
  for (const [classes, top, first] of rows) {
    const s = company();
    s.exp.roster = [];
    for (const cls of classes) add(s, cls, top);
    const t = X.tavern(s, T0);
    assert.equal(t.offers.length, 3);
    assert.equal(t.day, F.dayKey(T0));
    if (first) assert.equal(t.offers[0].cls, first, classes.join(','));
    assert.ok(t.offers.every((m) => !m.vet && m.lv >= 1 && m.lv <= 2));
    const again = json(s);
    assert.equal(X.tavern(s, T0 + 3600000), t, 'the same day keeps its offers');
    assert.equal(json(s), again);
  }
});

test('tavern levels around the top level; veterans above it and never beyond 40', () => {
  for (const top of [4, 5, 12, 39, 40]) {
    const levels = new Set();
    let vets = 0;
    for (let day = 0; day < 40; day++) {
      const s = company(day + 1);
      s.exp.roster[0].lv = top;
      for (const m of X.tavern(s, T0).offers) {
        if (m.vet) {
          vets += 1;
          assert.ok(m.lv >= Math.min(40, top + 1) && m.lv <= Math.min(40, top + 3), `veteran at ${m.lv} for top ${top}`);
          assert.ok(Object.values(m.eq).every((it) => !it || (it.r === 2 && it.name.startsWith('Fine '))));
        } else {
          levels.add(m.lv);
          assert.ok(m.lv >= Math.max(1, top - 2) && m.lv <= Math.max(1, top), `offer at ${m.lv} for top ${top}`);
        }
      }
    }
    assert.equal(vets > 0, top >= 5, `veterans for top ${top}`);
  }
});

test('hire: pays, joins the roster; the Barracks sets the roster\'s size; costs and rerolls', () => {
  const s = company();
  s.gold = 1e6;
  const t = X.tavern(s, T0);
  const offer = t.offers[0];
  assert.equal(X.hire(s, offer.id, T0), false, 'four members and a Barracks of level 0');
  assert.equal(X.rosterMax(s), 4);
  s.buildings.barracks.lvl = 2;
  assert.equal(X.rosterMax(s), 6);
  const cost = X.hireCost(s, offer);
  assert.equal(cost, Math.round(3000 * (1 + offer.lv / 5)));
  assert.ok(X.hire(s, offer.id, T0));
  assert.equal(s.gold, 1e6 - cost);
  assert.equal(s.exp.roster[4], offer);
  assert.equal(t.offers.length, 2);
  assert.equal(X.hireCost(s, { lv: 10, vet: true }), 13500);
  assert.equal(X.rerollCost(s), 800);
  const ids = t.offers.map((m) => m.id);
  assert.ok(X.rerollTavern(s, T0));
  assert.equal(s.gold, 1e6 - cost - 800);
  assert.equal(s.exp.tavern.offers.length, 3);
  assert.ok(s.exp.tavern.offers.every((m) => !ids.includes(m.id)));
});

test('setHeroRole switches the Champion\'s role, level and spells', () => {
  const s = company();
  s.exp.hero.lv.tank = 14;
  assert.ok(X.setHeroRole(s, 'tank'));
  const hero = X.heroMember(s);
  assert.deepEqual([hero.lv, X.className(hero), X.classIcon(hero)], [14, 'Champion (Tank)', 'hero']);
  assert.deepEqual(X.spellsOf(hero).map((sp) => sp.name), ['Shield Bash', 'Bulwark', 'Banner of the Keep', 'Unbroken', 'Castle Wall']);
  assert.equal(X.spellBonus(hero, 'boss'), 0.5 + 0.4);
  assert.equal(X.spellBonus(hero, 'final'), 0.4, 'a boss spell adds nothing against the final boss');
});

test('an older record is brought up to date; a newer one is left alone', () => {
  const s = company();
  const old = JSON.parse(json(s.exp));
  delete old.v;
  delete old.clog;
  old.hero.eq = { weapon: { id: 'i90', slot: 'weapon', r: 1, il: 3, role: 'tank', name: 'Old Blade', from: null } };
  const [warden, priest, ranger, mage] = old.roster;
  delete warden.eq.weapon.wt; // gets a hammer by its role
  priest.eq.shield = { id: 'i91', slot: 'shield', r: 1, il: 3, role: 'tank', name: 'Old Shield', from: null, wt: 'shield' };
  ranger.eq.weapon = null;
  mage.eq.weapon = { id: 'i92', slot: 'weapon', r: 1, il: 3, role: 'dps', name: 'Old Sword', from: null };
  mage.eq.shield = { id: 'i93', slot: 'shield', r: 1, il: 3, role: 'dps', name: 'Old Orb', from: null, wt: 'orb' };
  old.run = { place: 'nowhere', party: ['m1'] };
  s.exp = old;
  const ex = X.ensure(s);
  assert.equal(ex.v, 2);
  assert.deepEqual(ex.clog, []);
  assert.equal(ex.hero.eq, undefined);
  assert.equal(warden.eq.weapon.wt, 'hammer');
  assert.equal(mage.eq.weapon.wt, 'sword', 'a dps weapon without a kind is a sword');
  assert.equal(mage.eq.shield.wt, 'orb', 'an orb beside a sword stays');
  assert.equal(priest.eq.shield, null);
  assert.deepEqual(ex.bag.map((it) => it.name), ['Old Blade', 'Old Shield']);
  assert.equal(ranger.eq.weapon.name, "Recruit's Longbow");
  assert.equal(ex.run, null, 'a run at an unknown place is dropped');
  const used = [...ex.bag, ...ex.roster.flatMap((m) => [m, ...Object.values(m.eq).filter(Boolean)])].map((x) => Number(x.id.slice(1)));
  assert.ok(ex.nid > Math.max(...used), 'new ids stay above every id in use');
  assert.equal(new Set(used).size, used.length);

  const t = company();
  t.exp.v = 3;
  t.exp.future = { anything: true };
  const before = json(t);
  assert.equal(X.ensure(t), null);
  assert.equal(json(t), before);
});

test('ensure fills what a damaged record lacks so that no later call throws', () => {
  const s = company();
  s.exp.roster[0].eq = null;
  delete s.exp.week;
  delete s.exp.cleared;
  s.exp.bag = null;
  s.exp.nid = 2;
  s.exp.hero = { role: 'bard' };
  s.exp.tavern = { day: 'x' };
  const ex = X.ensure(s);
  assert.equal(ex.roster.length, 3);
  assert.deepEqual([ex.week, ex.cleared, ex.bag, ex.tavern, ex.hero.role], [{ id: '', done: {} }, {}, [], null, 'dps']);
  assert.ok(ex.nid > 24);
  s.gold = 1e6;
  assert.ok(X.tavern(s, T0));
  assert.ok(X.estimate(s, 'barrow', ['hero', ex.roster[0].id]).all > 0);
  assert.ok(X.start(s, 'barrow', ['hero', ex.roster[0].id], T0));
  assert.ok(X.abort(s, T0 + 1));
});

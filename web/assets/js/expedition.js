// Expedition rules: the company of champions, its gear, the tavern and the
// dungeon and raid runs. Plain functions over the game state's `exp` record;
// like the castle rules they never read the clock (every time comes in as
// `now`) and draw every random number from the castle's generator.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})('FortressExp', function (root, need) {
  'use strict';

  const Fortress = need ? need('./fortress.js') : root.Fortress;
  const { rand } = Fortress;

  const VERSION = 2;
  const HOUR_MS = 3600000;

  // ---------------------------------------------------------------------------
  // Configuration
  // ---------------------------------------------------------------------------

  const CFG = {
    // the company
    maxLv: 40,
    xpNeed: (lv) => 150 * lv,
    rarBonus: [0, 1, 2, 4, 7],
    offRole: 3,
    emptySlot: 6,
    heroEmptySlot: 3,
    rosterBase: 4,
    bagMax: 40,
    offers: 3,
    vetChance: 0.25,
    vetFrom: 5,
    vetCost: 1.5,
    hireActions: 3000,
    rerollActions: 800,
    sellActions: [20, 40, 100, 300, 800],

    // runs
    partySize: { dungeon: 5, raid: 20 },
    need: { dungeon: { tank: 1, heal: 1 }, raid: { tank: 2, heal: 4 } },
    missRole: 3,
    missSeat: { dungeon: 1.2, raid: 0.4 },
    focusLv: 3,
    focusRate: 1,
    slope: 1.2,
    enc: { trash: -1.5, boss: 0, final: 0.7 },
    reqOver: { dungeon: 1, raid: 3 },
    minutes: (kind, L) => (kind === 'raid' ? 90 + 2 * L : 10 + L),
    death: { trash: 0.06, boss: 0.12, final: 0.18 },
    raidDeath: 0.6,
    healSave: 0.3,
    woundH: 4,
    wear: 0.35,
    breakShare: 0.15,
    wearIl: 2,
    deadBreak: 0.4,
    xp: { trash: 20, boss: 40, final: 60 },
    xpPerL: 0.15,
    xpOver: 4,
    xpFade: 0.25,
    xpFloor: 0.1,
    raidXp: 1.5,
    raidGold: 3,
    drop: { boss: [0, 0.4, 0.5, 0.1], final: [0, 0.2, 0.6, 0.2] },
    raidDrop: { boss: [0, 0, 0.5, 0.5], final: [0, 0, 0.3, 0.7] },
    loot: { boss: 1, final: 2 },
    raidLoot: { boss: 2, final: 4 },
    dungeonIl: { boss: 0, final: 4 },
    bossIlSpread: 4,
    raidIl: 6,
    raidFinalIl: 8,
    legendChance: 0.15,
    benchXp: 0.3,
    benchBelow: 2,
    heroicLv: 4,
    heroicIl: 6,
    heroicLegend: 0.3,
    weeklyLoot: 2,
    weeklyGold: 2,
    rewardActions: (L) => 100 + 15 * L,
    clogMax: 80,
    lastLog: 8,
    equipRounds: 400,
  };

  // ---------------------------------------------------------------------------
  // Tables of the company
  // ---------------------------------------------------------------------------

  const ROLES = {
    tank: { id: 'tank', name: 'Tank', icon: 'guard' },
    heal: { id: 'heal', name: 'Healer', icon: 'heal' },
    dps: { id: 'dps', name: 'Damage', icon: 'sword' },
  };
  const ROLE_IDS = Object.keys(ROLES);

  const SPELL_LV = [1, 4, 8, 14, 22];

  // One row per spell: name, effect (null for none), text.
  const spellList = (rows) => rows.map(([name, fx, text], i) => ({ name, lv: SPELL_LV[i], fx, text }));

  const CLASSES = {
    warden: {
      id: 'warden', name: 'Warden', role: 'tank', icon: 'knight',
      spells: spellList([
        ['Taunt', null, 'Pulls every foe onto the Warden'],
        ['Shield Wall', { boss: 0.5 }, 'Bosses hit much softer'],
        ['Rallying Cry', { all: 0.3 }, 'The whole party fights harder'],
        ['Last Stand', { reroll: 'boss' }, 'Once per run: a lost boss fight is fought again'],
        ['Iron Oath', { all: 0.4 }, 'The line never breaks'],
      ]),
    },
    priest: {
      id: 'priest', name: 'Priest', role: 'heal', icon: 'chapel',
      spells: spellList([
        ['Mend', null, 'Heals one ally'],
        ['Renew', { all: 0.3 }, 'Healing that keeps ticking'],
        ['Circle of Light', { trash: 0.6 }, 'Heals everyone at once'],
        ['Resurrection', { reroll: 'any' }, 'Once per run: a lost fight is fought again'],
        ['Dawnsong', { all: 0.4 }, 'A hymn that heals and shields'],
      ]),
    },
    ranger: {
      id: 'ranger', name: 'Ranger', role: 'dps', icon: 'archer',
      spells: spellList([
        ['Aimed Shot', null, 'A careful, heavy shot'],
        ['Volley', { trash: 0.6 }, 'Hits whole packs'],
        ["Hunter's Mark", { boss: 0.5 }, 'Marked bosses take more damage'],
        ['Rain of Arrows', { all: 0.4 }, 'Arrows fall on everything'],
        ['Heartseeker', { boss: 0.6 }, 'Finds the gap in any armour'],
      ]),
    },
    mage: {
      id: 'mage', name: 'Mage', role: 'dps', icon: 'fire',
      spells: spellList([
        ['Firebolt', null, 'Burns one foe'],
        ['Frost Nova', { trash: 0.6 }, 'Freezes packs in place'],
        ['Arcane Surge', { boss: 0.5 }, 'Burst of power against bosses'],
        ['Meteor', { all: 0.4 }, 'Crushes everything in an area'],
        ['Time Warp', { all: 0.4 }, 'Speeds up the whole party'],
      ]),
    },
    blade: {
      id: 'blade', name: 'Blade', role: 'dps', icon: 'sword',
      spells: spellList([
        ['Backstab', null, 'Strikes from behind'],
        ['Kick', { boss: 0.4 }, 'Stops a boss mid-spell'],
        ['Poisoned Edge', { all: 0.3 }, 'Wounds keep bleeding'],
        ['Shadowstep', { boss: 0.6 }, 'Appears behind the boss'],
        ['Death Mark', { boss: 0.5 }, 'Marked foes fall fast'],
      ]),
    },
  };
  const CLASS_IDS = Object.keys(CLASSES);

  const HERO_SPELLS = {
    tank: spellList([
      ['Shield Bash', null, 'Stuns one foe'],
      ['Bulwark', { boss: 0.5 }, 'Bosses hit much softer'],
      ['Banner of the Keep', { all: 0.4 }, 'The whole party fights harder'],
      ['Unbroken', { reroll: 'boss' }, 'Once per run: a lost boss fight is fought again'],
      ['Castle Wall', { all: 0.4 }, 'Stands like the keep itself'],
    ]),
    heal: spellList([
      ['Light', null, 'Heals one ally'],
      ['Blessing', { all: 0.3 }, 'Protects the party'],
      ['Dawn', { trash: 0.6 }, 'Heals everyone at once'],
      ['Second Dawn', { reroll: 'any' }, 'Once per run: a lost fight is fought again'],
      ['Grace of the Keep', { all: 0.4 }, 'Nobody falls while it lasts'],
    ]),
    dps: spellList([
      ['Cleave', null, 'Hits two foes'],
      ['Whirlwind', { trash: 0.6 }, 'Spins through packs'],
      ["Champion's Strike", { boss: 0.5 }, 'A blow meant for bosses'],
      ['Fury of the Keep', { all: 0.4 }, 'Everything burns'],
      ['Kingslayer', { boss: 0.6 }, 'Made for the last boss'],
    ]),
  };

  const SLOTS = ['weapon', 'helm', 'armor', 'shield', 'boots', 'amulet'];
  const SLOT_NAME = { weapon: 'Weapon', helm: 'Head', armor: 'Chest', shield: 'Off-hand', boots: 'Feet', amulet: 'Neck' };
  const ARMOUR_SLOTS = ['helm', 'armor', 'boots', 'amulet'];
  const RARITY = Fortress.RARITY;

  const WEAPON = { sword: 'Sword', hammer: 'Warhammer', staff: 'Staff', bow: 'Longbow', dagger: 'Dagger' };
  const OFFHAND = { dagger: 'Parrying Dagger', shield: 'Shield', tome: 'Tome', orb: 'Orb', quiver: 'Quiver' };
  const TWO_HAND = { staff: true };
  // Per class: weapon kinds, off-hand kinds, and the starting kit (weapon, off-hand or null).
  const KINDS = {
    warden: { weapon: ['sword', 'hammer'], shield: ['shield'], starter: ['sword', 'shield'] },
    priest: { weapon: ['staff', 'hammer'], shield: ['tome'], starter: ['staff', null] },
    ranger: { weapon: ['bow'], shield: ['quiver'], starter: ['bow', 'quiver'] },
    mage: { weapon: ['staff', 'sword'], shield: ['orb', 'tome'], starter: ['staff', null] },
    blade: { weapon: ['dagger', 'sword'], shield: ['dagger'], starter: ['dagger', 'dagger'] },
  };
  const STARTER = Object.fromEntries(CLASS_IDS.map((c) => [c, KINDS[c].starter]));
  // Kinds given to weapons and off-hands of old records that had none.
  const OLD_KIND = { weapon: { tank: 'hammer', heal: 'staff', dps: 'sword' }, shield: { tank: 'shield', heal: 'tome', dps: 'quiver' } };

  const BASE = {
    helm: { tank: 'Greathelm', heal: 'Hood', dps: 'Mask' },
    armor: { tank: 'Breastplate', heal: 'Robe', dps: 'Jerkin' },
    boots: { tank: 'Sabatons', heal: 'Sandals', dps: 'Treads' },
    amulet: { tank: 'Talisman', heal: 'Pendant', dps: 'Charm' },
  };

  const NAMES = [
    'Brann', 'Ilsa', 'Corwin', 'Maeve', 'Tobin', 'Edda', 'Rurik', 'Selka', 'Aldo', 'Wren', 'Hilde', 'Osric', 'Neve', 'Bram',
    'Kestrel', 'Lisbet', 'Garrick', 'Ysolde', 'Fenn', 'Runa', 'Dagny', 'Merrin', 'Tamsin', 'Godric', 'Alys', 'Haldor',
    'Sigrun', 'Piet',
  ];

  // Levels a castle piece's rarity adds for the Champion.
  const HERO_RB = [0, 1, 2, 4, 6];

  // ---------------------------------------------------------------------------
  // Places
  // ---------------------------------------------------------------------------

  const FORTRESS_AT = { x: 50, y: 84 };
  const ENC = ['trash', 'boss', 'trash', 'boss', 'final'];
  const RAID_ENC = ['trash', 'boss', 'trash', 'boss', 'trash', 'boss', 'final'];

  const legend = (name, slot, wt, role) => ({ name, slot, wt, role });
  const PLACES = [
    { id: 'barrow', name: 'Mossy Barrow', L: 1, x: 36, y: 74, theme: 'Barrow', bosses: ['Rotgut the Gravedigger', 'Old Mother Moss', 'Grimbald the Barrow King'] },
    { id: 'cove', name: "Smugglers' Cove", L: 4, x: 14, y: 70, theme: 'Tidewater', bosses: ['One-Eyed Hask', 'The Brine Witch', 'Captain Varr'] },
    { id: 'chapel', name: 'Sunken Chapel', L: 8, x: 70, y: 66, theme: 'Chapel', bosses: ['Deacon Gloam', 'The Drowned Choir', 'Bishop Morrow'] },
    { id: 'mine', name: 'Ironroot Mine', L: 12, x: 84, y: 50, theme: 'Ironroot', bosses: ['Foreman Krag', 'The Rust Wyrm', 'Deepking Dorvak'] },
    { id: 'hollow', name: 'Witchwood Hollow', L: 16, x: 28, y: 50, theme: 'Witchwood', bosses: ['Thornback', 'The Hollow Sisters', 'Elder Bramble'] },
    { id: 'pass', name: 'Frostfang Pass', L: 20, x: 60, y: 38, theme: 'Frostfang', bosses: ['Ulfang the Pale', 'The Ice Maw', 'Jarl Skaldi'] },
    { id: 'crypts', name: 'Ashen Crypts', L: 25, x: 18, y: 28, theme: 'Ashen', bosses: ['The Cinder Hound', 'Lady Vesper', 'Lord Ashgrave'] },
    { id: 'bonegate', name: 'Bonegate', L: 30, x: 76, y: 22, theme: 'Bonegate', bosses: ['Gatewarden Mortis', 'The Ossuary', 'Marshal of the Dead'] },
    {
      id: 'r-cathedral', name: 'Drowned Cathedral', L: 25, x: 8, y: 44, theme: 'Abyssal', raid: true, needs: 'pass',
      bosses: ['Sister Undertow', 'The Bell Below', 'Archdeacon Saltheart', 'Mother of Tides'],
      lore: 'The sea took the cathedral, and something in the deep still rings its bell.',
      legends: [
        legend('Tidecaller', 'weapon', 'staff', 'heal'),
        legend('Aegis of the Abyss', 'shield', 'shield', 'tank'),
        legend('Pearl of the Drowned', 'amulet', null, 'dps'),
      ],
    },
    {
      id: 'r-ogre', name: 'Halls of the Ogre Lords', L: 32, x: 92, y: 30, theme: 'Ogrish', raid: true, needs: 'r-cathedral',
      bosses: ['Gorruk the Gatebreaker', 'Hok and Mok', 'Butcher Vargash', 'High King Ogdrum'],
      lore: 'The ogre lords sell their strength to whoever pays. Lately, someone pays in bones.',
      legends: [
        legend("Ogdrum's Skullsplitter", 'weapon', 'hammer', 'tank'),
        legend('Gutripper', 'weapon', 'dagger', 'dps'),
        legend('Crown of the Ogre Kings', 'helm', null, 'tank'),
      ],
    },
    {
      id: 'r-sauros', name: 'Throne of Sauros', L: 40, x: 50, y: 8, theme: 'Deathbound', raid: true, final: true, needs: 'r-ogre',
      bosses: ['The Bone Colossus', 'The Lich Sisters', 'Deathknight Vorhal', 'Sauros the Warlock'],
      lore: 'High in the dark mountains the warlock Sauros commands the undead that keep terrorising our land.',
      legends: [
        legend("Sauros' Phylactery", 'amulet', null, 'heal'),
        legend('Bow of the Last Dawn', 'weapon', 'bow', 'dps'),
        legend('Doomcaller', 'weapon', 'staff', 'dps'),
        legend('Soulward', 'shield', 'shield', 'tank'),
      ],
    },
  ];
  const PLACE_BY_ID = Object.fromEntries(PLACES.map((p) => [p.id, p]));

  // How an epic piece names the boss that dropped it: one word of the boss's
  // name with "'s" appended, names ending in s included (Sauros's). Names that
  // start with a title or an article use the word that stands for the boss
  // itself; the two pairs of sisters go by their kind, so no plural needs a
  // bare apostrophe.
  const BOSS_OWNER = {
    'Rotgut the Gravedigger': "Rotgut's",
    'Old Mother Moss': "Moss's",
    'Grimbald the Barrow King': "Grimbald's",
    'One-Eyed Hask': "Hask's",
    'The Brine Witch': "Witch's",
    'Captain Varr': "Varr's",
    'Deacon Gloam': "Gloam's",
    'The Drowned Choir': "Choir's",
    'Bishop Morrow': "Morrow's",
    'Foreman Krag': "Krag's",
    'The Rust Wyrm': "Wyrm's",
    'Deepking Dorvak': "Dorvak's",
    Thornback: "Thornback's",
    'The Hollow Sisters': "Hollow's",
    'Elder Bramble': "Bramble's",
    'Ulfang the Pale': "Ulfang's",
    'The Ice Maw': "Maw's",
    'Jarl Skaldi': "Skaldi's",
    'The Cinder Hound': "Hound's",
    'Lady Vesper': "Vesper's",
    'Lord Ashgrave': "Ashgrave's",
    'Gatewarden Mortis': "Mortis's",
    'The Ossuary': "Ossuary's",
    'Marshal of the Dead': "Marshal's",
    'Sister Undertow': "Undertow's",
    'The Bell Below': "Bell's",
    'Archdeacon Saltheart': "Saltheart's",
    'Mother of Tides': "Mother's",
    'Gorruk the Gatebreaker': "Gorruk's",
    'Hok and Mok': "Hok's",
    'Butcher Vargash': "Vargash's",
    'High King Ogdrum': "Ogdrum's",
    'The Bone Colossus': "Colossus's",
    'The Lich Sisters': "Lich's",
    'Deathknight Vorhal': "Vorhal's",
    'Sauros the Warlock': "Sauros's",
  };

  // ---------------------------------------------------------------------------
  // Small helpers
  // ---------------------------------------------------------------------------

  const own = (obj, key) => obj != null && Object.prototype.hasOwnProperty.call(obj, key);
  const isRecord = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);
  const round = (x) => Math.round(x);
  // A pick draws one number even from a single option, so the count of draws
  // never depends on how many options there were.
  const pick = (s, list) => list[Math.floor(rand(s) * list.length)];
  const actionsGold = (s, n) => round(n * Fortress.goldPerKey(s) * (1 + s.tier));

  // Walks one number along a list of weights; the last entry takes the rest.
  function drawIndex(s, weights) {
    let x = rand(s);
    let i = 0;
    while (i < weights.length - 1 && x >= weights[i]) {
      x -= weights[i];
      i += 1;
    }
    return i;
  }

  function addClog(ex, t, text, cls = '') {
    ex.clog.unshift({ t, text, cls });
    if (ex.clog.length > CFG.clogMax) ex.clog.length = CFG.clogMax;
  }

  // The expedition record when it is usable (current version), without making it.
  const rec = (s) => (s && isRecord(s.exp) && s.exp.v === VERSION ? s.exp : null);

  // ---------------------------------------------------------------------------
  // Members and levels
  // ---------------------------------------------------------------------------

  const isHero = (m) => m.id === 'hero';
  const roleOf = (m) => (isHero(m) ? m.role : CLASSES[m.cls].role);
  const spellsOf = (m) => (isHero(m) ? HERO_SPELLS[m.role] : CLASSES[m.cls].spells);
  const classIcon = (m) => (isHero(m) ? 'hero' : CLASSES[m.cls].icon);
  const className = (m) => (isHero(m) ? `Champion (${ROLES[m.role].name})` : CLASSES[m.cls].name);
  const learnt = (m) => spellsOf(m).filter((sp) => m.lv >= sp.lv);

  function heroMember(s) {
    const h = s.exp.hero;
    return {
      id: 'hero', name: 'Champion', cls: 'hero', role: h.role, lv: h.lv[h.role], xp: h.xp[h.role],
      eq: s.hero ? s.hero.eq : {},
    };
  }

  function member(s, id) {
    const ex = rec(s);
    if (!ex) return null;
    if (id === 'hero') return heroMember(s);
    return ex.roster.find((m) => m.id === id) || null;
  }

  function inRun(s, id) {
    const ex = rec(s);
    return !!(ex && ex.run && ex.run.party.includes(id));
  }

  function members(s, hero = true) {
    const ex = rec(s);
    if (!ex) return [];
    const list = hero ? [heroMember(s)].concat(ex.roster) : ex.roster.slice();
    return list.filter((m) => !inRun(s, m.id));
  }

  function slotLv(m, it) {
    if (!it) return m.lv - (isHero(m) ? CFG.heroEmptySlot : CFG.emptySlot);
    if (it.il == null) return m.lv + (HERO_RB[it.r] || 0) + (it.set ? 1 : 0);
    return it.il + CFG.rarBonus[it.r] - (it.role !== roleOf(m) ? CFG.offRole : 0);
  }

  const twoHanded = (it) => !!(it && it.slot === 'weapon' && TWO_HAND[it.wt]);

  // Sum of the six slot levels with `eq`; beside a two-handed weapon the
  // off-hand counts the weapon again.
  function slotSum(m, eq) {
    let sum = 0;
    for (const slot of SLOTS) {
      const it = slot === 'shield' && twoHanded(eq.weapon) ? eq.weapon : eq[slot];
      sum += slotLv(m, it || null);
    }
    return sum;
  }

  const gearLv = (m) => slotSum(m, m.eq) / SLOTS.length;
  const effLv = (m) => 0.5 * m.lv + 0.5 * gearLv(m);

  function spellBonus(m, type) {
    let sum = 0;
    for (const sp of spellsOf(m)) {
      if (m.lv < sp.lv || !sp.fx) continue;
      sum += (sp.fx.all || 0) + (typeof sp.fx[type] === 'number' ? sp.fx[type] : 0);
    }
    return sum;
  }

  // ---------------------------------------------------------------------------
  // Items and gear rules
  // ---------------------------------------------------------------------------

  function nextId(ex, prefix) {
    const id = prefix + ex.nid;
    ex.nid += 1;
    return id;
  }

  function baseName(slot, role, wt) {
    if (slot === 'weapon') return WEAPON[wt];
    if (slot === 'shield') return OFFHAND[wt];
    return BASE[slot][role];
  }

  function item(s, slot, r, il, role, place, boss, wt, named) {
    const base = baseName(slot, role, wt);
    let name;
    if (named) name = named;
    else if (r === 0) name = "Recruit's " + base;
    else if (r === 3 && boss) name = (BOSS_OWNER[boss] || boss + "'s") + ' ' + base;
    else name = (place ? place.theme : 'Fine') + ' ' + base;
    const it = { id: nextId(s.exp, 'i'), slot, r, il: Math.max(1, il), role, name, from: place ? place.id : null };
    if (slot === 'weapon' || slot === 'shield') it.wt = wt;
    return it;
  }

  function fits(m, it) {
    if (!m || !it || isHero(m) || it.il == null) return false;
    if (it.slot !== 'weapon' && it.slot !== 'shield') return SLOTS.includes(it.slot);
    return KINDS[m.cls][it.slot].includes(it.wt);
  }

  const blocked = (m, it) => it.slot === 'shield' && twoHanded(m.eq.weapon);

  function deltaFor(m, it) {
    if (!fits(m, it) || blocked(m, it)) return null;
    const eq = Object.assign({}, m.eq);
    eq[it.slot] = it;
    if (twoHanded(it)) eq.shield = null;
    return slotSum(m, eq) - slotSum(m, m.eq);
  }

  function upFor(m, it) {
    const d = deltaFor(m, it);
    return d !== null && d > 0 ? d : 0;
  }

  // The member among `list` who gains most from `it` (the first of equal ones).
  function bestAmong(list, it) {
    let best = null;
    let gain = 0;
    for (const m of list) {
      const up = upFor(m, it);
      if (up > gain) {
        best = m;
        gain = up;
      }
    }
    return best ? { m: best, up: gain } : null;
  }

  const atHome = (s) => s.exp.roster.filter((m) => !inRun(s, m.id));

  function bestFor(s, it) {
    if (!rec(s)) return null;
    const b = bestAmong(atHome(s), it);
    return b ? b.m : null;
  }

  function putOn(ex, m, it) {
    const old = m.eq[it.slot];
    m.eq[it.slot] = it;
    if (old) ex.bag.push(old);
    if (twoHanded(it) && m.eq.shield) {
      ex.bag.push(m.eq.shield);
      m.eq.shield = null;
    }
  }

  const equip = refusable(false, (s, ex, mid, itemId) => {
    if (mid === 'hero' || inRun(s, mid)) return false;
    const m = member(s, mid);
    const at = ex.bag.findIndex((it) => it.id === itemId);
    if (!m || at < 0) return false;
    const it = ex.bag[at];
    if (!fits(m, it) || blocked(m, it)) return false;
    ex.bag.splice(at, 1);
    putOn(ex, m, it);
    return true;
  });

  const unequip = refusable(false, (s, ex, mid, slot) => {
    if (mid === 'hero' || inRun(s, mid) || !SLOTS.includes(slot)) return false;
    const m = member(s, mid);
    if (!m || !m.eq[slot]) return false;
    ex.bag.push(m.eq[slot]);
    m.eq[slot] = null;
    return true;
  });

  const equipBestAll = refusable(0, (s, ex) => {
    let count = 0;
    for (let k = 0; k < CFG.equipRounds; k++) {
      const list = atHome(s);
      let best = null;
      for (const it of ex.bag) {
        const b = bestAmong(list, it);
        if (b && (!best || b.up > best.up)) best = { m: b.m, it, up: b.up };
      }
      if (!best) break;
      ex.bag.splice(ex.bag.indexOf(best.it), 1);
      putOn(ex, best.m, best.it);
      count += 1;
    }
    return count;
  });

  const sellGold = (s, it) =>
    round(CFG.sellActions[it.r] * Fortress.goldPerKey(s) * (1 + s.tier) * (1 + it.il / 10));

  function sellAt(s, at) {
    const it = s.exp.bag.splice(at, 1)[0];
    const gold = sellGold(s, it);
    s.gold += gold;
    return gold;
  }

  const sell = refusable(0, (s, ex, id) => {
    const at = ex.bag.findIndex((it) => it.id === id);
    return at < 0 ? 0 : sellAt(s, at);
  });

  // Sells what no member at home could use: members away on a run are not
  // asked, so pieces only they could use are sold too.
  const sellJunk = refusable(0, (s, ex) => {
    let gold = 0;
    for (let at = ex.bag.length - 1; at >= 0; at--) {
      if (!bestFor(s, ex.bag[at])) gold += sellAt(s, at);
    }
    return gold;
  });

  const worth = (it) => it.il + CFG.rarBonus[it.r];

  function trimBag(s) {
    const bag = s.exp.bag;
    let gold = 0;
    while (bag.length > CFG.bagMax) {
      let low = 0;
      for (let i = 1; i < bag.length; i++) if (worth(bag[i]) < worth(bag[low])) low = i;
      gold += sellAt(s, low);
    }
    return gold;
  }

  // ---------------------------------------------------------------------------
  // Experience
  // ---------------------------------------------------------------------------

  function gainXp(s, m, xp, run) {
    const ex = s.exp;
    const gain = round(xp);
    let lv = isHero(m) ? ex.hero.lv[m.role] : m.lv;
    let have = (isHero(m) ? ex.hero.xp[m.role] : m.xp) + gain;
    const from = lv;
    while (lv < CFG.maxLv && have >= CFG.xpNeed(lv)) {
      have -= CFG.xpNeed(lv);
      lv += 1;
    }
    if (lv >= CFG.maxLv) have = 0;
    if (isHero(m)) {
      ex.hero.lv[m.role] = lv;
      ex.hero.xp[m.role] = have;
    }
    m.lv = lv;
    m.xp = have;
    if (run) {
      const note = run.xp[m.id] || (run.xp[m.id] = { xp: 0, from, to: from });
      note.xp += gain;
      note.to = lv;
    }
    return lv - from;
  }

  // ---------------------------------------------------------------------------
  // Recruiting and the tavern
  // ---------------------------------------------------------------------------

  function starterKit(s, m, slot, r, lv) {
    const role = CLASSES[m.cls].role;
    const wt = slot === 'weapon' ? STARTER[m.cls][0] : STARTER[m.cls][1];
    return item(s, slot, r, lv, role, null, null, wt);
  }

  function recruit(s, cls, lv, r = 0) {
    const ex = s.exp;
    const taken = new Set(ex.roster.map((m) => m.name));
    const open = NAMES.filter((n) => !taken.has(n));
    const name = pick(s, open.length ? open : NAMES);
    const m = { id: nextId(ex, 'm'), name, cls, lv, xp: 0, eq: {} };
    for (const slot of SLOTS) {
      const none = slot === 'shield' && !STARTER[cls][1];
      m.eq[slot] = none ? null : starterKit(s, m, slot, r, lv);
    }
    return m;
  }

  function topLv(s) {
    const ex = rec(s);
    if (!ex) return 1;
    let top = Math.max(...ROLE_IDS.map((r) => ex.hero.lv[r]));
    for (const m of ex.roster) top = Math.max(top, m.lv);
    return top;
  }

  function wantedClass(ex) {
    const count = (role) => ex.roster.filter((m) => CLASSES[m.cls].role === role).length;
    if (count('tank') < 2) return 'warden';
    if (count('heal') < 2) return 'priest';
    if (ex.roster.length >= 8 && count('heal') < 4) return 'priest';
    return null;
  }

  function makeOffers(s, now) {
    const ex = s.exp;
    const top = topLv(s);
    const wanted = wantedClass(ex);
    const offers = [];
    for (let i = 0; i < CFG.offers; i++) {
      const cls = i === 0 && wanted ? wanted : pick(s, CLASS_IDS);
      let m;
      if (top >= CFG.vetFrom && rand(s) < CFG.vetChance) {
        m = recruit(s, cls, Math.min(CFG.maxLv, top + 1 + Math.floor(rand(s) * 3)), 2);
        m.vet = true;
      } else {
        m = recruit(s, cls, Math.max(1, top - 2 + Math.floor(rand(s) * 3)), 0);
      }
      offers.push(m);
    }
    ex.tavern = { day: Fortress.dayKey(now), offers };
    return ex.tavern;
  }

  function tavern(s, now) {
    const ex = ensure(s);
    if (!ex || !Number.isFinite(now)) return ex && ex.tavern;
    if (!ex.tavern || ex.tavern.day !== Fortress.dayKey(now)) makeOffers(s, now);
    return ex.tavern;
  }

  const hireCost = (s, m) =>
    round(CFG.hireActions * Fortress.goldPerKey(s) * (1 + s.tier) * (1 + m.lv / 5) * (m.vet ? CFG.vetCost : 1));
  const rosterMax = (s) => CFG.rosterBase + ((s.buildings.barracks && s.buildings.barracks.lvl) || 0);
  const rerollCost = (s) => actionsGold(s, CFG.rerollActions);

  // Only today's offers can be hired: yesterday's tavern is refused as it
  // stands, without making the new day's offers.
  const hire = refusable(false, (s, ex, id, now) => {
    if (!ex.tavern || ex.tavern.day !== Fortress.dayKey(now)) return false;
    const at = ex.tavern.offers.findIndex((m) => m.id === id);
    if (at < 0 || ex.roster.length >= rosterMax(s)) return false;
    const m = ex.tavern.offers[at];
    const cost = hireCost(s, m);
    if (s.gold < cost) return false;
    s.gold -= cost;
    ex.tavern.offers.splice(at, 1);
    ex.roster.push(m);
    return true;
  });

  const rerollTavern = refusable(false, (s, ex, now) => {
    if (!Number.isFinite(now)) return false;
    const cost = rerollCost(s);
    if (s.gold < cost) return false;
    s.gold -= cost;
    makeOffers(s, now);
    return true;
  });

  const dismiss = refusable(false, (s, ex, id) => {
    if (inRun(s, id)) return false;
    const at = ex.roster.findIndex((m) => m.id === id);
    if (at < 0) return false;
    const m = ex.roster.splice(at, 1)[0];
    for (const slot of SLOTS) if (m.eq[slot]) ex.bag.push(m.eq[slot]);
    trimBag(s);
    return true;
  });

  const setHeroRole = refusable(false, (s, ex, role) => {
    if (!own(ROLES, role) || inRun(s, 'hero')) return false;
    ex.hero.role = role;
    return true;
  });

  function woundedLeft(s, now) {
    const ex = rec(s);
    const until = ex && ex.hero.wounded;
    return until && until > now ? until - now : 0;
  }

  // ---------------------------------------------------------------------------
  // The record, its making and its upgrade
  // ---------------------------------------------------------------------------

  function newHeroSide() {
    return {
      role: 'dps',
      lv: Object.fromEntries(ROLE_IDS.map((r) => [r, 1])),
      xp: Object.fromEntries(ROLE_IDS.map((r) => [r, 0])),
    };
  }

  function makeRecord(s) {
    s.exp = {
      v: VERSION, hero: newHeroSide(), roster: [], bag: [], run: null, last: null, cleared: {},
      week: { id: '', done: {} }, tavern: null, nid: 1, clog: [],
    };
    for (const cls of ['warden', 'priest', 'ranger', 'mage']) s.exp.roster.push(recruit(s, cls, 1, 0));
    return s.exp;
  }

  // A record written before weapons had kinds.
  function upgradeOld(s) {
    const ex = s.exp;
    ex.v = VERSION;
    if (!Array.isArray(ex.bag)) ex.bag = [];
    if (!Array.isArray(ex.roster)) ex.roster = [];
    if (isRecord(ex.hero) && isRecord(ex.hero.eq)) {
      for (const it of Object.values(ex.hero.eq)) if (isRecord(it)) ex.bag.push(it);
      delete ex.hero.eq;
    }
    const offers = isRecord(ex.tavern) && Array.isArray(ex.tavern.offers) ? ex.tavern.offers : [];
    const people = ex.roster.concat(offers).filter((m) => isRecord(m) && isRecord(m.eq));
    for (const it of ex.bag.concat(...people.map((m) => Object.values(m.eq)))) giveKind(it);
    fixNid(ex);
    for (const m of ex.roster) if (isRecord(m) && own(CLASSES, m.cls) && isRecord(m.eq)) fixHands(s, m, ex.bag);
    for (const m of offers) if (isRecord(m) && own(CLASSES, m.cls) && isRecord(m.eq)) fixHands(s, m, null);
    if (isRecord(ex.run) && !Array.isArray(ex.run.log)) ex.run.log = [];
  }

  function giveKind(it) {
    if (!isRecord(it) || (it.slot !== 'weapon' && it.slot !== 'shield') || it.wt) return;
    it.wt = OLD_KIND[it.slot][own(ROLES, it.role) ? it.role : 'dps'];
  }

  // Takes off what the class cannot hold (into `bag`, or gone for an offer)
  // and fills missing hands from the starting kit.
  function fixHands(s, m, bag) {
    const off = (slot) => {
      if (bag && m.eq[slot]) bag.push(m.eq[slot]);
      m.eq[slot] = null;
    };
    for (const slot of ['weapon', 'shield']) if (m.eq[slot] && !KINDS[m.cls][slot].includes(m.eq[slot].wt)) off(slot);
    if (m.eq.shield && twoHanded(m.eq.weapon)) off('shield');
    if (!m.eq.weapon) m.eq.weapon = starterKit(s, m, 'weapon', 0, m.lv);
    if (!m.eq.shield && STARTER[m.cls][1] && !twoHanded(m.eq.weapon)) m.eq.shield = starterKit(s, m, 'shield', 0, m.lv);
  }

  const idNumber = (id) => (typeof id === 'string' && /^[mi]\d+$/.test(id) ? Number(id.slice(1)) : 0);

  // Raises the id counter above every id in use.
  function fixNid(ex) {
    let top = 0;
    const see = (x) => {
      if (isRecord(x)) top = Math.max(top, idNumber(x.id));
    };
    const people = ex.roster.concat(isRecord(ex.tavern) && Array.isArray(ex.tavern.offers) ? ex.tavern.offers : []);
    for (const m of people) {
      see(m);
      if (isRecord(m) && isRecord(m.eq)) Object.values(m.eq).forEach(see);
    }
    ex.bag.forEach(see);
    const n = Number(ex.nid);
    ex.nid = Math.max(Number.isInteger(n) && n > 0 ? n : 1, top + 1);
  }

  function validMember(m) {
    return isRecord(m) && typeof m.id === 'string' && own(CLASSES, m.cls) && isRecord(m.eq);
  }

  function fixMember(m) {
    if (!(Number.isInteger(m.lv) && m.lv >= 1 && m.lv <= CFG.maxLv)) m.lv = Math.min(CFG.maxLv, Math.max(1, Math.floor(Number(m.lv)) || 1));
    if (!(Number.isFinite(m.xp) && m.xp >= 0)) m.xp = 0;
    if (typeof m.name !== 'string') m.name = NAMES[0];
    for (const slot of SLOTS) if (!isRecord(m.eq[slot])) m.eq[slot] = null;
  }

  // Fills every sub-record a later call reads, so that no call throws.
  function repair(s) {
    const ex = s.exp;
    if (!isRecord(ex.hero)) ex.hero = newHeroSide();
    const h = ex.hero;
    if (!own(ROLES, h.role)) h.role = 'dps';
    for (const key of ['lv', 'xp']) if (!isRecord(h[key])) h[key] = {};
    for (const r of ROLE_IDS) {
      if (!(Number.isInteger(h.lv[r]) && h.lv[r] >= 1 && h.lv[r] <= CFG.maxLv)) h.lv[r] = 1;
      if (!(Number.isFinite(h.xp[r]) && h.xp[r] >= 0)) h.xp[r] = 0;
    }
    ex.roster = Array.isArray(ex.roster) ? ex.roster.filter(validMember) : [];
    ex.roster.forEach(fixMember);
    ex.bag = Array.isArray(ex.bag) ? ex.bag.filter((it) => isRecord(it) && SLOTS.includes(it.slot)) : [];
    if (!isRecord(ex.cleared)) ex.cleared = {};
    if (ex.heroic != null && !isRecord(ex.heroic)) delete ex.heroic;
    if (!isRecord(ex.week) || !isRecord(ex.week.done)) ex.week = { id: '', done: {} };
    if (ex.tavern != null && !(isRecord(ex.tavern) && Array.isArray(ex.tavern.offers))) ex.tavern = null;
    if (ex.tavern) {
      ex.tavern.offers = ex.tavern.offers.filter(validMember);
      ex.tavern.offers.forEach(fixMember);
    }
    if (!Array.isArray(ex.clog)) ex.clog = [];
    if (ex.last === undefined) ex.last = null;
    if (!validRun(ex.run)) ex.run = null;
    fixNid(ex);
  }

  function validRun(run) {
    if (!isRecord(run) || !own(PLACE_BY_ID, run.place) || !Array.isArray(run.party)) return false;
    const n = encsOf(PLACE_BY_ID[run.place]).length;
    if (run.n !== n || !(run.dur > 0) || !Number.isFinite(run.t0)) return false;
    if (!Array.isArray(run.typed) || run.typed.length !== n || !Array.isArray(run.result) || run.result.length !== n) return false;
    for (const key of ['log', 'loot']) if (!Array.isArray(run[key])) run[key] = [];
    if (!isRecord(run.xp)) run.xp = {};
    if (!isRecord(run.rr)) run.rr = { boss: 0, any: 0 };
    return Number.isInteger(run.step) && run.step >= 0 && run.step <= n;
  }

  // A company operation `op(s, ex, ...args)` run on the usable record. When
  // it refuses (returns `no`) the state is left as it was: no record made,
  // nothing repaired, no number drawn.
  function refusable(no, op) {
    return (s, ...args) => {
      const had = isRecord(s) && own(s, 'exp');
      const old = had ? s.exp : undefined;
      const text = isRecord(old) ? JSON.stringify(old) : null;
      const rng = isRecord(s) ? s.rng : undefined;
      const ex = isRecord(s) ? ensure(s) : null;
      const out = ex ? op(s, ex, ...args) : no;
      if (out !== no || !isRecord(s)) return out;
      if (!had) delete s.exp;
      else if (text === null) s.exp = old;
      else if (JSON.stringify(s.exp) !== text) s.exp = JSON.parse(text);
      s.rng = rng;
      return no;
    };
  }

  // The expedition record, made on first use (four volunteers join) and
  // brought up to date when older. A record of a newer version is left as it
  // is and gives null: expeditions stay unavailable rather than rewrite it.
  function ensure(s) {
    if (!isRecord(s.exp)) return makeRecord(s);
    const v = s.exp.v;
    if (typeof v === 'number' && v > VERSION) return null;
    if (v !== VERSION) upgradeOld(s);
    repair(s);
    return s.exp;
  }

  // ---------------------------------------------------------------------------
  // Places and the party's chances
  // ---------------------------------------------------------------------------

  const kindOf = (p) => (p.raid ? 'raid' : 'dungeon');
  const encsOf = (p) => (p.raid ? RAID_ENC : ENC);

  function bossName(p, i) {
    const encs = encsOf(p);
    if (encs[i] === 'trash') return p.theme + ' pack';
    let k = 0;
    for (let j = 0; j < i; j++) if (encs[j] !== 'trash') k += 1;
    return p.bosses[k];
  }

  function locked(s, p) {
    if (!p || !p.needs) return false;
    const ex = rec(s);
    return !(ex && ex.cleared[p.needs] > 0);
  }

  function partyScore(s, ids, kind, type) {
    const party = (Array.isArray(ids) ? ids : []).map((id) => member(s, id)).filter(Boolean);
    const roles = { tank: 0, heal: 0, dps: 0 };
    if (!party.length) return { score: -99, party, notes: ['empty'], roles };
    let sum = 0;
    for (const m of party) {
      sum += effLv(m) + spellBonus(m, type);
      roles[roleOf(m)] += 1;
    }
    const notes = [];
    let pen = 0;
    const need = CFG.need[kind];
    if (roles.tank < need.tank) {
      pen += CFG.missRole * (need.tank - roles.tank);
      notes.push('no tank');
    }
    if (roles.heal < need.heal) {
      pen += CFG.missRole * (need.heal - roles.heal);
      notes.push('no healer');
    }
    const empty = CFG.partySize[kind] - party.length;
    if (empty > 0) {
      pen += CFG.missSeat[kind] * empty;
      notes.push(empty + ' empty');
    }
    return { score: sum / party.length - pen, party, notes, roles };
  }

  const encReq = (p, type, heroic) =>
    p.L + CFG.reqOver[kindOf(p)] + CFG.enc[type] + (heroic ? CFG.heroicLv : 0);
  const chance = (d) => 1 / (1 + Math.exp(-CFG.slope * d));
  const segDur = (run) => run.dur / run.n;
  const runLeft = (run, now) => Math.max(0, run.t0 + run.dur - now);

  function focusOf(run, i) {
    const need = CFG.focusRate * (segDur(run) / 1000);
    return Math.min(1, (run.typed[i] || 0) / need);
  }

  // The second rolls any of `party` has learnt.
  function rerolls(party) {
    const rr = { boss: 0, any: 0 };
    for (const m of party) for (const sp of learnt(m)) if (sp.fx && sp.fx.reroll) rr[sp.fx.reroll] = 1;
    return rr;
  }

  function estimate(s, placeId, ids, focus = 0, heroic = false) {
    if (!own(PLACE_BY_ID, placeId) || !rec(s) || !Array.isArray(ids)) return null;
    const p = PLACE_BY_ID[placeId];
    const scores = {};
    const per = encsOf(p).map((type) => {
      if (!own(scores, type)) scores[type] = partyScore(s, ids, kindOf(p), type);
      return chance(scores[type].score + CFG.focusLv * focus - encReq(p, type, heroic));
    });
    let all = per.reduce((a, c) => a * c, 1);
    const rr = rerolls(scores.trash.party);
    if (rr.boss || rr.any) {
      const worst = Math.min(...per);
      if (worst > 0) all = Math.min(1, (all / worst) * (1 - (1 - worst) * (1 - worst)));
    }
    return { all, per };
  }

  const weekKey = (p, heroic) => p.id + (heroic ? ':h' : '');

  // The weekly raid bonus: once per place and difficulty in each ISO week. A
  // run books it in the week in which it set out.
  function weeklyOpen(s, p, now, heroic) {
    const ex = rec(s);
    if (!ex || !p || !p.raid) return false;
    return ex.week.id !== Fortress.isoWeek(now) || !ex.week.done[weekKey(p, heroic)];
  }

  const xpMult = (lv, L) => (lv <= L + CFG.xpOver ? 1 : Math.max(CFG.xpFloor, 1 - CFG.xpFade * (lv - L - CFG.xpOver)));

  // ---------------------------------------------------------------------------
  // Starting a run
  // ---------------------------------------------------------------------------

  function canStart(s, placeId, ids, heroic = false, now) {
    const ex = rec(s);
    if (!ex || ex.run || !own(PLACE_BY_ID, placeId) || !Array.isArray(ids)) return false;
    const p = PLACE_BY_ID[placeId];
    if (locked(s, p) || (heroic && !ex.free)) return false;
    if (ids.length < 1 || ids.length > CFG.partySize[kindOf(p)] || new Set(ids).size !== ids.length) return false;
    for (const id of ids) {
      if (id === 'hero') {
        if (ex.hero.wounded && !(Number.isFinite(now) && now >= ex.hero.wounded)) return false;
      } else if (typeof id !== 'string' || !ex.roster.some((m) => m.id === id)) {
        return false;
      }
    }
    return true;
  }

  function partyText(party) {
    if (party.length > 5) return party.length + ' heroes';
    return party.map((m) => m.name).join(', ');
  }

  function start(s, placeId, ids, now, heroic = false) {
    if (!Number.isFinite(now) || !canStart(s, placeId, ids, heroic, now)) return false;
    const ex = s.exp;
    const p = PLACE_BY_ID[placeId];
    const party = ids.map((id) => member(s, id));
    const n = encsOf(p).length;
    ex.run = {
      place: p.id, party: ids.slice(), t0: now, dur: CFG.minutes(kindOf(p), p.L) * 60000, step: 0, n,
      typed: new Array(n).fill(0), result: new Array(n).fill(null), rr: rerolls(party),
      log: ['The party sets out for ' + p.name + '.'], loot: [], xp: {}, heroic: !!heroic,
      week: !!p.raid && weeklyOpen(s, p, now, !!heroic),
    };
    addClog(ex, now, '→ ' + (heroic ? 'Heroic ' : '') + p.name + ' · ' + partyText(party));
    return true;
  }

  // ---------------------------------------------------------------------------
  // Deciding encounters
  // ---------------------------------------------------------------------------

  const pct = (x) => round(100 * x) + '%';

  // The run's own level: heroic runs count as a higher place for gold and
  // experience alike.
  const runLevel = (p, run) => p.L + (run.heroic ? CFG.heroicLv : 0);

  function secondRoll(run, type, party) {
    const kind = run.rr.boss && type !== 'trash' ? 'boss' : run.rr.any ? 'any' : null;
    if (!kind) return null;
    run.rr[kind] = 0;
    for (const m of party) {
      const sp = learnt(m).find((x) => x.fx && x.fx.reroll === kind);
      if (sp) return `${m.name}: ${sp.name}!`;
    }
    return 'Second try!';
  }

  function resolve(s, run, i, at) {
    const ex = s.exp;
    const p = PLACE_BY_ID[run.place];
    const type = encsOf(p)[i];
    const ps = partyScore(s, run.party, kindOf(p), type);
    const focus = focusOf(run, i);
    const c = chance(ps.score + CFG.focusLv * focus - encReq(p, type, run.heroic));
    let won = rand(s) < c;
    const casts = ps.party.slice(0, 3).map((m) => `${m.name}: ${pick(s, learnt(m)).name}`);
    // A second roll follows a loss only: a won fight is never fought again.
    const again = won ? null : secondRoll(run, type, ps.party);
    if (again) won = rand(s) < c;
    run.result[i] = won;
    const what = bossName(p, i);
    let line = `${won ? '✓' : '✗'} ${what} · ${casts.join(' · ')}`;
    if (again) line += ' · ' + again;
    line += ' · ' + pct(c);
    if (focus > 0.05) line += ` (⌨ ${pct(focus)})`;
    run.log.push(line);
    addClog(ex, at, line, won ? (type === 'trash' ? '' : 'find') : 'lost');
    const ev = { k: 'enc', i, type, won, what, chance: c, focus, loot: [] };
    if (won) reward(s, run, p, type, ps.party, ev);
    return ev;
  }

  function reward(s, run, p, type, party, ev) {
    const L = runLevel(p, run);
    const x = CFG.xp[type] * (1 + CFG.xpPerL * L) * (p.raid ? CFG.raidXp : 1);
    for (const m of party) gainXp(s, m, x * xpMult(m.lv, L), run);
    bench(s, run, party, x);
    if (type === 'trash') return;
    let count = p.raid ? CFG.raidLoot[type] : CFG.loot[type];
    if (type === 'final' && run.week) count += CFG.weeklyLoot;
    for (let k = 0; k < count; k++) keepLoot(s, run, ev, drop(s, run, p, type, party, ev.what));
    const hero = run.party.includes('hero');
    if (type === 'final' && p.raid && rand(s) < (run.heroic ? CFG.heroicLegend : CFG.legendChance)) {
      const lg = pick(s, p.legends);
      const il = p.L + CFG.raidFinalIl + (run.heroic ? CFG.heroicIl : 0);
      keepLoot(s, run, ev, item(s, lg.slot, 4, il, lg.role, p, null, lg.wt, lg.name));
    }
    if (type === 'final' && hero) {
      const odds = p.raid ? Fortress.CFG.gearOdds.chest[3] : Fortress.CFG.gearOdds.boss;
      ev.heroGear = Fortress.gainGear(s, Fortress.rollGear(s, odds, 1));
    }
    if (p.raid && hero) {
      const part = Fortress.rollPart(s, 'boss');
      if (part) ev.part = part;
    }
  }

  function keepLoot(s, run, ev, it) {
    s.exp.bag.push(it);
    run.loot.push(it.id);
    ev.loot.push(it);
  }

  // Members at home train in the barracks: they follow the party's best up to
  // a little below it.
  function bench(s, run, party, x) {
    const top = Math.max(...party.map((m) => m.lv));
    const cap = top - CFG.benchBelow;
    for (const m of s.exp.roster) {
      if (run.party.includes(m.id) || m.lv >= cap) continue;
      const was = m.lv;
      gainXp(s, m, CFG.benchXp * x, null);
      if (m.lv > cap) {
        m.lv = cap;
        m.xp = 0;
      }
      if (m.lv > was) {
        if (!run.bench) run.bench = {};
        run.bench[m.id] = m.lv;
      }
    }
  }

  function drop(s, run, p, type, party, boss) {
    let r = drawIndex(s, (p.raid ? CFG.raidDrop : CFG.drop)[type]);
    if (run.heroic) r = Math.min(3, r + 1);
    const holders = party.filter((m) => !isHero(m));
    const cls = holders.length ? pick(s, holders).cls : pick(s, CLASS_IDS);
    const slot = pick(s, STARTER[cls][1] ? SLOTS : SLOTS.filter((x) => x !== 'shield'));
    let il;
    if (p.raid) il = p.L + (type === 'final' ? CFG.raidFinalIl : CFG.raidIl);
    else if (type === 'final') il = p.L + CFG.dungeonIl.final;
    else il = p.L + Math.floor(rand(s) * CFG.bossIlSpread);
    if (run.heroic) il += CFG.heroicIl;
    const wt = slot === 'weapon' || slot === 'shield' ? pick(s, KINDS[cls][slot]) : undefined;
    return item(s, slot, r, il, CLASSES[cls].role, p, boss, wt);
  }

  // ---------------------------------------------------------------------------
  // Finishing
  // ---------------------------------------------------------------------------

  function bookWeek(ex, run, p) {
    const id = Fortress.isoWeek(run.t0);
    if (ex.week.id !== id) ex.week = { id, done: {} };
    ex.week.done[weekKey(p, run.heroic)] = 1;
  }

  function finish(s, now) {
    const ex = s.exp;
    const run = ex.run;
    const p = PLACE_BY_ID[run.place];
    const won = run.result.every((r) => r === true);
    let gold = 0;
    let freed = false;
    if (won) {
      const mult = (p.raid ? CFG.raidGold : 1) * (run.week ? CFG.weeklyGold : 1);
      gold = actionsGold(s, CFG.rewardActions(runLevel(p, run)) * mult);
      s.gold += gold;
      ex.cleared[p.id] = (ex.cleared[p.id] || 0) + 1;
      if (run.heroic) {
        if (!ex.heroic) ex.heroic = {};
        ex.heroic[p.id] = (ex.heroic[p.id] || 0) + 1;
      }
      if (run.week) bookWeek(ex, run, p);
      if (p.final && !ex.free) {
        ex.free = now;
        freed = true;
      }
    }
    const spells = [];
    const ups = [];
    for (const id of Object.keys(run.xp)) {
      const m = member(s, id);
      const note = run.xp[id];
      if (!m) continue;
      for (const sp of spellsOf(m)) if (sp.lv > note.from && sp.lv <= note.to) spells.push({ who: m.name, spell: sp.name });
      if (note.to > note.from) ups.push({ name: m.name, to: note.to });
    }
    const loss = won || run.aborted ? null : casualties(s, run, now);
    trimBag(s);
    const trained = Object.keys(run.bench || {});
    if (trained.length) {
      const names = trained.map((id) => member(s, id)).filter(Boolean).map((m) => `${m.name} ${run.bench[m.id]}`);
      addClog(ex, now, 'Barracks training: ' + names.join(', '));
    }
    const cleared = run.result.filter((r) => r === true).length;
    if (won) addClog(ex, now, `✓ ${p.name} cleared`, 'find');
    else addClog(ex, now, `✗ ${p.name} · ${cleared}/${run.n}`, 'lost');
    if (freed) addClog(ex, now, 'Sauros has fallen. The land is free.', 'find');
    ex.last = {
      place: p.id, won, at: now, gold, loot: run.loot.slice(), xp: run.xp, log: run.log.slice(-CFG.lastLog), spells,
      cleared, n: run.n, loss,
    };
    ex.run = null;
    const loot = ex.bag.filter((it) => run.loot.includes(it.id));
    return {
      k: 'done', won, freed, heroic: run.heroic, week: won && run.week, bench: trained.length, place: p, gold, loot,
      spells, ups, loss,
    };
  }

  function casualties(s, run, now) {
    const ex = s.exp;
    const p = PLACE_BY_ID[run.place];
    const type = encsOf(p)[run.result.indexOf(false)];
    const party = run.party.map((id) => member(s, id)).filter(Boolean);
    const heals = party.filter((m) => roleOf(m) === 'heal').length;
    const need = CFG.need[kindOf(p)].heal;
    const risk = CFG.death[type] * (p.raid ? CFG.raidDeath : 1) * (1 - CFG.healSave * Math.min(1, heals / need));
    const loss = { fallen: [], broken: [], worn: [], wounded: false };
    for (const m of party) {
      if (rand(s) < risk) {
        if (isHero(m)) {
          ex.hero.wounded = now + CFG.woundH * HOUR_MS;
          loss.wounded = true;
        } else {
          fall(s, m, loss, now);
        }
        continue;
      }
      if (!isHero(m) && rand(s) < CFG.wear) wearOne(s, m, loss, now);
    }
    if (loss.wounded) addClog(ex, now, `Champion wounded · ${CFG.woundH} h`, 'lost');
    return loss;
  }

  function fall(s, m, loss, now) {
    const ex = s.exp;
    for (const slot of SLOTS) {
      const it = m.eq[slot];
      if (!it) continue;
      if (rand(s) < CFG.deadBreak) loss.broken.push(it.name);
      else ex.bag.push(it);
    }
    ex.roster.splice(ex.roster.indexOf(m), 1);
    loss.fallen.push(`${m.name} (${m.lv})`);
    addClog(ex, now, `✝ ${m.name} fell`, 'lost');
  }

  function wearOne(s, m, loss, now) {
    const slots = ARMOUR_SLOTS.filter((slot) => m.eq[slot]);
    if (!slots.length) return;
    const slot = pick(s, slots);
    const it = m.eq[slot];
    if (rand(s) < CFG.breakShare) {
      m.eq[slot] = null;
      loss.broken.push(it.name);
      addClog(s.exp, now, `${m.name}: ${it.name} broke`, 'lost');
    } else {
      it.il = Math.max(1, it.il - CFG.wearIl);
      it.worn = (it.worn || 0) + 1;
      loss.worn.push(`${m.name}: ${it.name}`);
    }
  }

  // ---------------------------------------------------------------------------
  // The clock of a run
  // ---------------------------------------------------------------------------

  // Decides every encounter that has come due, in order, up to the first loss.
  function decideDue(s, run, now, events) {
    const seg = segDur(run);
    while (run.step < run.n && now >= run.t0 + (run.step + 1) * seg) {
      const ev = resolve(s, run, run.step, run.t0 + (run.step + 1) * seg);
      events.push(ev);
      run.step += 1;
      if (!ev.won) break;
    }
    return run.step >= run.n || run.result.includes(false);
  }

  function tick(s, now, eff = 0) {
    const ex = rec(s);
    const run = ex && ex.run;
    if (!run || !Number.isFinite(now)) return [];
    const cur = Math.min(run.n - 1, Math.floor((now - run.t0) / segDur(run)));
    if (cur >= run.step && Number.isFinite(eff) && eff > 0) run.typed[cur] += eff;
    const events = [];
    if (decideDue(s, run, now, events)) events.push(finish(s, now));
    return events;
  }

  // Turning back: encounters already due are fought first (their outcome
  // stands, a won final boss included); only then does the party leave.
  function abort(s, now) {
    const ex = rec(s);
    const run = ex && ex.run;
    if (!run || !Number.isFinite(now)) return null;
    const encs = [];
    let done;
    if (decideDue(s, run, now, encs)) {
      done = finish(s, now);
    } else {
      run.result[run.step] = false;
      run.aborted = true;
      run.log.push('The party turns back.');
      done = finish(s, now);
    }
    done.encs = encs;
    return done;
  }

  const FortressExp = {
    VERSION,
    CFG,
    ROLES,
    CLASSES,
    HERO_SPELLS,
    SPELL_LV,
    SLOTS,
    SLOT_NAME,
    RARITY,
    WEAPON,
    OFFHAND,
    TWO_HAND,
    KINDS,
    STARTER,
    BASE,
    NAMES,
    HERO_RB,
    PLACES,
    PLACE_BY_ID,
    FORTRESS_AT,
    ENC,
    RAID_ENC,
    BOSS_OWNER,
    ensure,
    member,
    heroMember,
    members,
    inRun,
    roleOf,
    spellsOf,
    classIcon,
    className,
    slotLv,
    gearLv,
    effLv,
    spellBonus,
    fits,
    blocked,
    deltaFor,
    upFor,
    bestFor,
    equip,
    unequip,
    equipBestAll,
    sell,
    sellJunk,
    sellGold,
    tavern,
    hireCost,
    hire,
    rerollCost,
    rerollTavern,
    dismiss,
    rosterMax,
    topLv,
    setHeroRole,
    woundedLeft,
    encsOf,
    bossName,
    locked,
    partyScore,
    encReq,
    chance,
    focusOf,
    estimate,
    weeklyOpen,
    xpMult,
    canStart,
    start,
    tick,
    abort,
    runLeft,
    segDur,
    // Internal steps, exported for the simulator and tests.
    recruit,
    item,
    gainXp,
    trimBag,
    drop,
    resolve,
    finish,
    casualties,
  };

  return FortressExp;
});

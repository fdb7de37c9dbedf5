'use strict';
const zlib = require('node:zlib');
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const Icons = require('../../web/assets/js/fortress-icons.js');
const { fakeDocument } = require('./fake-document.js');

const SOURCE = path.join(__dirname, '../../web/assets/js/fortress-icons.js');
const RULES = path.join(__dirname, '../../web/assets/js/fortress.js');

// Every icon name that the rules' tables and the page's texts use, by where
// the name comes from. The rules' own tables are checked again below when the
// rules module can be loaded.
const NAMED = {
  buildings: ['market', 'barracks', 'wall', 'forge', 'tower', 'stable', 'siege', 'chapel'],
  'buildings of older saves': ['herald', 'workshop', 'treasury', 'drillmaster'],
  units: ['militia', 'spear', 'archer', 'knight', 'catapult', 'paladin'],
  'map tiles': ['vein', 'village', 'ruins', 'bandits', 'forest'],
  decorations: [
    'b-red', 'b-blue', 'b-green', 'b-black', 'b-white', 'b-stripe', 'b-check', 'b-purple', 'b-dragon',
    'r-red', 'r-slate', 'r-blue', 'r-copper', 'r-purple', 'r-gold',
    'y-well', 'y-dummy', 'y-apple', 'y-fire', 'y-maypole', 'y-fountain', 'y-knight', 'y-golden', 'y-bones',
    'p-goose', 'p-pig', 'p-goat', 'p-dog', 'p-cat', 'p-peacock', 'p-stag', 'p-unicorn', 'p-dragon',
    'g-torch', 'g-garland', 'g-shields', 'g-skulls', 'g-golden',
    'k-hay', 'k-cart', 'k-camp', 'k-tent', 'k-shrine', 'k-statue',
    'c-yule', 'c-holly', 'c-ginger', 'c-crown',
  ],
  'decoration pictures': ['c-wheat', 'c-coin', 'c-antler', 'c-pennant', 'c-bell', 'c-scroll'],
  'gear slots': ['g-weapon', 'g-helm', 'g-armor', 'g-shield', 'g-boots', 'g-amulet'],
  'legendary pieces': [
    'l-stormfury', 'l-emberfall', 'l-first-crown', 'l-mountain-heart', 'l-aegis', 'l-windstriders', 'l-star-fortune',
  ],
  'expedition item kinds': ['w-bow', 'w-staff', 'w-dagger', 'w-hammer', 'o-quiver', 'o-tome', 'o-orb'],
  'roles and classes': ['guard', 'heal', 'sword', 'knight', 'chapel', 'archer', 'fire', 'hero'],
  achievements: [
    'enemy', 'boss', 'power', 'tower', 'wall', 'guard', 'crown', 'star', 'knight', 'catapult', 'fire', 'repair',
    'chest', 'relic', 'bandits', 'map', 'scout', 'key', 'rested', 'frost', 'c-crown', 'gift', 'g-armor',
    'g-weapon', 'lair', 'skull',
  ],
  'daily tasks': ['troops', 'tower', 'bag', 'star', 'chest', 'enemy', 'fire', 'scout'],
  'log and toast texts': [
    'gold', 'troops', 'power', 'enemy', 'boss', 'key', 'click', 'repair', 'damaged', 'chest', 'relic', 'days',
    'trophy', 'frost', 'gift', 'c-crown', 'skull', 'heal', 'forge', 'bag', 'crown', 'lair', 'tavern', 'barracks',
    'hero', 'scroll',
  ],
  'panels and controls': [
    'lock', 'map', 'scout', 'rested', 'fire', 'hero', 'g-helm', 'gear', 'log', 'company', 'drill', 'rally',
  ],
};

const ALL_NAMED = [...new Set(Object.values(NAMED).flat())];

test('every icon is 12 rows of 12 palette letters or dots', () => {
  assert.equal(Icons.N, 12);
  const bad = [];
  for (const [name, rows] of Object.entries(Icons.ICONS)) {
    if (!Array.isArray(rows) || rows.length !== 12) {
      bad.push(name + ': not 12 rows');
      continue;
    }
    rows.forEach((row, y) => {
      if (typeof row !== 'string' || row.length !== 12) bad.push(`${name} row ${y}: not 12 characters`);
      else if ([...row].some((ch) => ch !== '.' && !(ch in Icons.PAL))) bad.push(`${name} row ${y}: "${row}"`);
    });
  }
  assert.deepEqual(bad, []);
});

test('the palette maps single letters to RGB triples, with the outline colour at o', () => {
  assert.deepEqual(Icons.PAL.o, [34, 28, 40]);
  assert.equal(Object.keys(Icons.PAL).length, 33);
  for (const [letter, rgb] of Object.entries(Icons.PAL)) {
    assert.match(letter, /^[A-Za-z]$/);
    assert.equal(rgb.length, 3, letter);
    assert.ok(rgb.every((v) => Number.isInteger(v) && v >= 0 && v <= 255), letter);
  }
});

test('no icon is blank and no two distinct names were drawn alike by mistake', () => {
  const seen = new Map();
  for (const [name, rows] of Object.entries(Icons.ICONS)) {
    if (name in Icons.ALIASES) continue;
    assert.ok(rows.some((row) => /[^.]/.test(row)), `${name} is empty`);
    const key = rows.join('\n');
    assert.ok(!seen.has(key), `${name} has the same bitmap as ${seen.get(key)}`);
    seen.set(key, name);
  }
});

for (const [source, names] of Object.entries(NAMED)) {
  test(`every icon named by the ${source} exists`, () => {
    assert.deepEqual(names.filter((n) => !(n in Icons.ICONS)), []);
  });
}

test('icon names are the short lower-case ids that the text placeholders accept', () => {
  for (const name of Object.keys(Icons.ICONS)) assert.match(name, /^[a-z][a-z0-9-]*$/);
});

// The rules module is built alongside; when it loads, its tables must name
// only icons of the set.
let rules = null;
try {
  rules = fs.existsSync(RULES) ? require(RULES) : null;
} catch (err) {
  rules = null;
}

test('every icon the castle rules tables name exists', { skip: !rules && 'castle rules not loadable' }, () => {
  const F = rules;
  const names = [];
  if (F.CFG && F.CFG.buildings) names.push(...Object.keys(F.CFG.buildings));
  if (F.CFG && Array.isArray(F.CFG.units)) names.push(...F.CFG.units.map((u) => u.id));
  if (Array.isArray(F.TILE_TYPES)) names.push(...F.TILE_TYPES.map((t) => t.id));
  if (Array.isArray(F.DECO)) names.push(...F.DECO.flatMap((d) => [d.id, d.icon || d.id]));
  if (Array.isArray(F.GEAR)) names.push(...F.GEAR.map((g) => 'g-' + (g.slot || g.id)));
  if (Array.isArray(F.LEGENDS)) names.push(...F.LEGENDS.map((l) => 'l-' + l.id));
  if (Array.isArray(F.ACHIEVEMENTS)) names.push(...F.ACHIEVEMENTS.map((a) => a.icon));
  assert.ok(names.length > 0, 'the rules module publishes none of the expected tables');
  assert.deepEqual([...new Set(names)].filter((n) => !(n in Icons.ICONS)), []);
});

test('aliases show the picture of the icon they name', () => {
  const expected = { catapult: 'siege', 'g-weapon': 'sword', 'g-armor': 'armor' };
  for (const [alias, target] of Object.entries(expected)) assert.equal(Icons.ALIASES[alias], target);
  for (const [alias, target] of Object.entries(Icons.ALIASES)) {
    assert.ok(target in Icons.ICONS && !(target in Icons.ALIASES), `${alias} → ${target} is not a drawn icon`);
    assert.equal(Icons.ICONS[alias], Icons.ICONS[target]);
    assert.deepEqual(Icons.pixels(alias), Icons.pixels(target));
  }
});

test('the set holds every drawn icon plus its aliases and nothing else', () => {
  const drawn = Object.keys(Icons.ICONS).filter((n) => !(n in Icons.ALIASES));
  assert.equal(drawn.length + Object.keys(Icons.ALIASES).length, Object.keys(Icons.ICONS).length);
  assert.ok(ALL_NAMED.length <= Object.keys(Icons.ICONS).length);
});

// Outline rule on small fixtures: the expected grids are written out whole.
const OUTLINE_CASES = [
  {
    what: 'a single pixel gets a four-neighbour contour, not diagonals',
    rows: ['.....', '.....', '..r..', '.....', '.....'],
    want: ['.....', '..o..', '.oro.', '..o..', '.....'],
  },
  {
    what: 'a painted border pixel gets no contour beyond the edge; inner neighbours still do',
    rows: ['r....', '.....', '.....'],
    want: ['ro...', 'o....', '.....'],
  },
  {
    what: 'a ring keeps its hole transparent and unoutlined',
    rows: ['.......', '.ccccc.', '.c...c.', '.c...c.', '.ccccc.', '.......'],
    want: ['.ooooo.', 'occccco', 'oc...co', 'oc...co', 'occccco', '.ooooo.'],
  },
  {
    what: 'a notch open to the outside is outlined inside',
    rows: ['.......', '.cc.cc.', '.cc.cc.', '.ccccc.', '.......'],
    want: ['.oo.oo.', 'occocco', 'occocco', 'occccco', '.ooooo.'],
  },
  {
    what: 'a shape filling a whole edge is cut off there',
    rows: ['bbbb', 'b..b', 'bbbb', '....'],
    want: ['bbbb', 'b..b', 'bbbb', 'oooo'],
  },
  {
    what: "the letter o drawn inside a bitmap stays and counts as painted",
    rows: ['.....', '.aoa.', '.....'],
    want: ['.ooo.', 'oaoao', '.ooo.'],
  },
];

for (const c of OUTLINE_CASES) {
  test(`outline: ${c.what}`, () => {
    assert.deepEqual(Icons.outlined(c.rows), c.want);
  });
}

test('outline leaves the drawn bitmap itself unchanged', () => {
  const rows = ['....', '.rr.', '....'];
  const copy = rows.slice();
  Icons.outlined(rows);
  assert.deepEqual(rows, copy);
});

function rgbaAt(px, x, y) {
  const i = (y * 12 + x) * 4;
  return Array.from(px.subarray(i, i + 4));
}

test('pixels gives 12 × 12 RGBA: painted and outline opaque, empty all zero', () => {
  const name = 'heart';
  const px = Icons.pixels(name);
  assert.equal(px.length, 12 * 12 * 4);
  const grid = Icons.outlined(Icons.ICONS[name]);
  for (let y = 0; y < 12; y++) {
    for (let x = 0; x < 12; x++) {
      const ch = grid[y][x];
      const want = ch === '.' ? [0, 0, 0, 0] : [...Icons.PAL[ch], 255];
      assert.deepEqual(rgbaAt(px, x, y), want, `${name} at ${x},${y}`);
    }
  }
  // The heart's top left lobe is drawn at (2,2); above it lies its contour.
  assert.deepEqual(rgbaAt(px, 2, 1), [34, 28, 40, 255]);
  assert.deepEqual(rgbaAt(px, 0, 0), [0, 0, 0, 0]);
});

test('ring-shaped icons keep their inner holes transparent', () => {
  // The lock's shackle and the horseshoe's inside are open to nothing but the shape.
  const lock = Icons.pixels('lock');
  for (const [x, y] of [[4, 2], [5, 3], [7, 4]]) assert.deepEqual(rgbaAt(lock, x, y), [0, 0, 0, 0]);
  const wreath = Icons.pixels('c-holly');
  for (const [x, y] of [[5, 4], [4, 6], [6, 7]]) assert.deepEqual(rgbaAt(wreath, x, y), [0, 0, 0, 0]);
});

test('pixels refuses a name outside the set with a clear error', () => {
  assert.throws(() => Icons.pixels('no-such-icon'), /no icon named "no-such-icon"/);
  assert.throws(() => Icons.pixels('toString'), /no icon named/);
});

test('tag without a title is hidden from assistive technology', () => {
  assert.equal(Icons.tag('gold'), '<i class="ic ic-gold" aria-hidden="true"></i>');
});

test('tag with a title is announced as an image with that title', () => {
  assert.equal(
    Icons.tag('relic', 'Old Map'),
    '<i class="ic ic-relic" title="Old Map" aria-label="Old Map" role="img"></i>'
  );
});

test('tag does not test the name and keeps markup in names and titles inert', () => {
  const cases = [
    ['unknown', undefined, '<i class="ic ic-unknown" aria-hidden="true"></i>'],
    ['gold', '', '<i class="ic ic-gold" aria-hidden="true"></i>'],
    [
      'relic',
      `Jester's "Dice" <b>&`,
      '<i class="ic ic-relic" title="Jester&#39;s &quot;Dice&quot; &lt;b&gt;&amp;" ' +
        'aria-label="Jester&#39;s &quot;Dice&quot; &lt;b&gt;&amp;" role="img"></i>',
    ],
    ['x" onclick="alert(1)', undefined, '<i class="ic ic-x&quot; onclick=&quot;alert(1)" aria-hidden="true"></i>'],
  ];
  for (const [name, title, want] of cases) assert.equal(Icons.tag(name, title), want);
});

test('install adds one style element with the base class and a class per icon', () => {
  const doc = fakeDocument();
  Icons.install(doc);
  assert.equal(doc.head.children.length, 1);
  const style = doc.head.children[0];
  assert.equal(style.tagName, 'style');
  const rules = style.textContent.split('\n');
  const base = rules[0];
  assert.match(base, /^\.ic\{/);
  for (const decl of [
    'display:inline-block',
    'width:1.5em',
    'height:1.5em',
    'vertical-align:-0.4em',
    'background-size:100% 100%',
    'image-rendering:pixelated',
    'flex:0 0 auto',
  ]) {
    assert.ok(base.includes(decl), decl);
  }
  const classes = rules.slice(1).map((r) => r.match(/^\.ic-([a-z0-9-]+)\{background-image:url\((.*)\)\}$/));
  assert.ok(classes.every(Boolean), 'every further rule is one icon class');
  assert.deepEqual(classes.map((m) => m[1]), Object.keys(Icons.ICONS));
});

// Pixels of a PNG data URL: RGBA rows after their filter byte, inflated by node.
function decodePng(url) {
  const bytes = Buffer.from(url.replace(/^data:image\/png;base64,/, ''), 'base64');
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let at = 8;
  const chunks = {};
  while (at < bytes.length) {
    const len = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + len);
    assert.equal(bytes.readUInt32BE(at + 8 + len), zlib.crc32 ? zlib.crc32(bytes.subarray(at + 4, at + 8 + len)) : bytes.readUInt32BE(at + 8 + len));
    chunks[type] = data;
    at += 12 + len;
  }
  assert.deepEqual([...chunks.IHDR], [0, 0, 0, 12, 0, 0, 0, 12, 8, 6, 0, 0, 0]);
  const raw = zlib.inflateSync(chunks.IDAT);
  const px = [];
  for (let y = 0; y < 12; y++) {
    assert.equal(raw[y * 49], 0, 'filter none');
    px.push(...raw.subarray(y * 49 + 1, y * 49 + 49));
  }
  return px;
}

test('install gives each icon a PNG of exactly its pixels, so aliases match their targets', () => {
  const doc = fakeDocument();
  Icons.install(doc);
  const url = {};
  for (const rule of doc.head.children[0].textContent.split('\n').slice(1)) {
    const m = rule.match(/^\.ic-([a-z0-9-]+)\{background-image:url\((.*)\)\}$/);
    url[m[1]] = m[2];
  }
  for (const [alias, target] of Object.entries(Icons.ALIASES)) assert.equal(url[alias], url[target], alias);
  assert.notEqual(url.gold, url.heart);
  for (const name of Object.keys(Icons.ICONS)) assert.deepEqual(decodePng(url[name]), [...Icons.pixels(name)], name);
});

test('loaded as a page script it publishes FortressIcons and installs itself once', () => {
  const doc = fakeDocument();
  const context = vm.createContext({ document: doc });
  vm.runInContext(fs.readFileSync(SOURCE, 'utf8'), context, { filename: SOURCE });
  assert.ok(context.FortressIcons, 'global set on the page');
  assert.deepEqual(Object.keys(context.FortressIcons.ICONS), Object.keys(Icons.ICONS));
  assert.equal(doc.head.children.length, 1);
});

test('loaded in node it needs no document and sets no global', () => {
  const context = vm.createContext({ module: { exports: {} } });
  vm.runInContext(fs.readFileSync(SOURCE, 'utf8'), context, { filename: SOURCE });
  assert.equal(typeof context.module.exports.pixels, 'function');
  assert.equal(context.FortressIcons, undefined);
});

// Pixel icon set: 12 × 12 text bitmaps drawn in a fixed palette, outlined
// automatically and turned into CSS classes (.ic-<name>) when loaded in a page.
// In node the same table is exported so tools and tests can read the raw pixels.
(function (root) {
  'use strict';

  const N = 12;

  // Palette letter → RGB. '.' is an empty pixel.
  const PAL = {
    o: [34, 28, 40],    // outline, eyes, holes
    y: [255, 226, 140], // gold, light
    Y: [236, 180, 60],  // gold
    d: [170, 112, 40],  // gold, dark
    w: [250, 246, 236], // white
    a: [220, 216, 216], // steel, lightest
    b: [176, 172, 180], // steel, light
    c: [128, 124, 134], // steel, mid
    e: [86, 82, 94],    // steel, dark
    k: [60, 60, 72],    // steel, darkest
    t: [200, 146, 94],  // wood, light
    u: [160, 108, 66],  // wood
    v: [110, 72, 46],   // wood, dark
    h: [232, 200, 112], // straw, parchment
    j: [190, 152, 76],  // straw, dark
    r: [222, 96, 76],   // red
    R: [164, 52, 52],   // red, dark
    B: [80, 120, 210],  // blue
    n: [140, 176, 240], // blue, light
    N: [44, 66, 140],   // blue, dark
    g: [110, 182, 84],  // green
    G: [62, 128, 62],   // green, dark
    l: [170, 220, 120], // green, light
    F: [248, 160, 56],  // fire
    E: [255, 238, 170], // fire, pale core
    D: [214, 82, 38],   // fire, dark
    p: [242, 196, 156], // skin
    m: [200, 184, 255], // violet, light
    M: [130, 96, 210],  // violet
    K: [84, 58, 150],   // violet, dark
    z: [255, 226, 90],  // bright yellow
    i: [200, 232, 255], // ice and snow
    P: [236, 160, 176], // pink
  };

  const OUTLINE = 'o';
  const EMPTY = '.';

  // The bitmaps, drawn without their outer contour (added by outlined()).
  const ART = {
    // ART-START
    // Resources and states
    gold: [
      '............',
      '....yyyy....',
      '..yyYYYYYd..',
      '.yyYddddYYd.',
      '.yYdYYYYyYd.',
      '.yYdYYYYyYd.',
      '.yYdYYYYyYd.',
      '.yYdYYYYyYd.',
      '.yYYyyyyYdd.',
      '..YYYYYYdd..',
      '....dddd....',
      '............',
    ],
    drill: [
      '............',
      '....hhhh....',
      '...hhhhhj...',
      '...hhhhjj...',
      '....jjjj....',
      '.hhhhhhhhhj.',
      '.jjjhhhhjjj.',
      '....hhhj....',
      '....hjhj....',
      '....jhjj....',
      '.....vv.....',
      '...uvvvvu...',
    ],
    troops: [
      '............',
      '............',
      '....aabb....',
      '...abbbbc...',
      '..abbbbbbc..',
      '..abbbbbbc..',
      '..bbbbbbcc..',
      '.abbbbbbbcc.',
      '.cccccccccc.',
      '..eeeeeeee..',
      '............',
      '............',
    ],
    power: [
      '............',
      '.........aw.',
      '........aab.',
      '.......aac..',
      '......aac...',
      '..d..aac....',
      '...daac.....',
      '....dd......',
      '...vddd.....',
      '..vv..d.....',
      '.Yv.........',
      '............',
    ],
    enemy: [
      '............',
      '............',
      'G...gggg...G',
      'Gg.ggggggg.G',
      '.Gglggggggg.',
      '..gzogggzog.',
      '..ggggggggG.',
      '..gGooooGgG.',
      '...gowwogG..',
      '....gGGgG...',
      '............',
      '............',
    ],
    boss: [
      '............',
      '.w........w.',
      '.ab......ab.',
      '..bbggggbb..',
      '...glgggggG.',
      '..gzogggzogG',
      '..ggggggggG.',
      '..gooooooGG.',
      '..gowwwwoGG.',
      '...gGGGGgG..',
      '....gGGg....',
      '............',
    ],
    rally: [
      '............',
      '..Y.........',
      '..vrrrrrr...',
      '..vrrrrrrr..',
      '..vrrrRrr...',
      '..vRRRRRrr..',
      '..vRRRRR....',
      '..v.........',
      '..v.........',
      '..v.........',
      '..v.........',
      '.vvv........',
    ],
    key: [
      '............',
      '............',
      '.aaaaaaaaab.',
      '.abbbbbbbbc.',
      '.abbkbbbkbc.',
      '.abbkbbkbbc.',
      '.abbkkbbbbc.',
      '.abbkbkbbbc.',
      '.abbkbbkbbc.',
      '.bccccccccc.',
      '.eeeeeeeeee.',
      '............',
    ],
    click: [
      '.....k......',
      '.....k......',
      '....k.......',
      '...aaabbb...',
      '..aaaakbbc..',
      '..aaaakbbc..',
      '..aaaakbbc..',
      '..bbbbbbbc..',
      '..bbbbbbbc..',
      '..bbbbbbbc..',
      '...bcccce...',
      '............',
    ],
    scout: [
      '............',
      '...tuuuu....',
      '...tuuuv....',
      '...tuuuv....',
      '...tuuuv....',
      '...tuuuuv...',
      '...tuuuuuv..',
      '..ttuuuuuuv.',
      '..tuuuuuuuv.',
      '..vvvvvvvvv.',
      '..kk...kkk..',
      '............',
    ],
    rested: [
      '............',
      '.....yyy....',
      '....yyy.....',
      '...yyy......',
      '..yyyy....z.',
      '..yyyy......',
      '..yyyy......',
      '..yyyyy.....',
      '...yyyYYdd..',
      '....YYYYd...',
      '.....ddd....',
      '............',
    ],
    fire: [
      '............',
      '.....F......',
      '.....FF.....',
      '....FFF.....',
      '...FFFFF.F..',
      '..FFFEFFFF..',
      '..FFEEFFFF..',
      '.DFFEEEFFD..',
      '.DFEEzEEFD..',
      '.DFEzzzEFD..',
      '..DFEEEFD...',
      '...DDDDD....',
    ],
    repair: [
      '............',
      '..bbbbb.....',
      '.abbbbbc....',
      '.abbbbbcc...',
      '..ccc.cc....',
      '.....tu.....',
      '......tu....',
      '.......tu...',
      '........tu..',
      '.........tv.',
      '..........v.',
      '............',
    ],
    damaged: [
      '............',
      '..bc.bc.bc..',
      '..bc.bc.bc..',
      '.bbcbbcbbcc.',
      '.bbcbo.bbcc.',
      '.cccco.cccc.',
      '.bbcb.obbcc.',
      '.bbcbbobbcc.',
      '.cccco.cccc.',
      '.bbco.cbbcc.',
      '.eeeoeeeeee.',
      '............',
    ],
    chest: [
      '............',
      '............',
      '..tttttttt..',
      '.tuuuuuuuuv.',
      '.uuuuuuuuuv.',
      '.YYYYaYYYYd.',
      '.uuuabkuuuv.',
      '.uuuuvuuuuv.',
      '.uuuuuuuuuv.',
      '.YYYYYYYYYd.',
      '.vvvvvvvvvv.',
      '............',
    ],
    relic: [
      '............',
      '............',
      '...nnnnnn...',
      '..nwnnnBBN..',
      '.nwnnnnBBBN.',
      '.BBBBBBBNNN.',
      '..BnnnBBNN..',
      '...BnnBNN...',
      '....BBNN....',
      '.....NN.....',
      '............',
      '............',
    ],
    guard: [
      '............',
      '.aaaaaaaaab.',
      '.aBBBaaBBBc.',
      '.aBBBaaBBBc.',
      '.aBBBaaBBBc.',
      '.aaaaaaaaac.',
      '.aBBBaaBBBc.',
      '..BBBaaBBc..',
      '..cBBaaBNc..',
      '...cBaaNc...',
      '....ccce....',
      '............',
    ],
    lock: [
      '............',
      '....cccc....',
      '...c....c...',
      '...c....c...',
      '...c....c...',
      '..yYYYYYYd..',
      '..yYYooYYd..',
      '..yYYooYYd..',
      '..YYYYoYYd..',
      '..YYYYoYYd..',
      '..dddddddd..',
      '............',
    ],
    days: [
      '............',
      '..k..k..k...',
      '.rkrrkrrkrr.',
      '.RRRRRRRRRR.',
      '.wwwwwwwwwh.',
      '.wkwwkwwkwh.',
      '.wwwwwwwwwh.',
      '.wkwwkwwrwh.',
      '.wwwwwwwwwh.',
      '.wkwwkwwwwh.',
      '.hhhhhhhhhj.',
      '............',
    ],
    map: [
      '............',
      '............',
      '.hhhjjhhhjj.',
      '.hhgjjhhBjj.',
      '.hgggjhBBjj.',
      '.hhgjjrhjjj.',
      '.hhhjRhRhjj.',
      '.hhhjjrhjjj.',
      '.hhuujhhhjj.',
      '.hhhjjhhhjj.',
      '.jjjddjjjdd.',
      '............',
    ],
    crown: [
      '............',
      '............',
      '.y...y...y..',
      '.yY.yYY.yY..',
      '.yYYyrYYyYd.',
      '.yYyYYYYyYd.',
      '.yYYrYYnYYd.',
      '.YYYYYYYYYd.',
      '.yyyyyyyyyd.',
      '.ddddddddd..',
      '............',
      '............',
    ],
    trophy: [
      '............',
      '..yyyyyyYY..',
      'YYyyYYYYYdYY',
      'Y.yYYYYYYd.Y',
      'Y.yYYYYYYd.Y',
      '.YyYYYYYYdY.',
      '...YYYYYd...',
      '.....Yd.....',
      '.....Yd.....',
      '....yYYd....',
      '...yYYYYd...',
      '...dddddd...',
    ],
    star: [
      '............',
      '.....yy.....',
      '.....yY.....',
      '....yYYd....',
      '.yyyyYYYYdd.',
      '..yYYYYYYd..',
      '...yYYYYd...',
      '...yYYYYd...',
      '..yYYddYYd..',
      '..yd....dd..',
      '............',
      '............',
    ],
    gear: [
      '............',
      '....bbcc....',
      '.bb.bbcc.cc.',
      '.bbbbbcccce.',
      '..bbb..cce..',
      '.bbb....cee.',
      '.bbc....cee.',
      '..bcc..cee..',
      '.cccccceeee.',
      '.cc.ccee.ee.',
      '....ceee....',
      '............',
    ],
    log: [
      '............',
      '..hhhhhhhhj.',
      '.hjjjjjjjjjj',
      '.hhhhhhhhj..',
      '..hkkkkkhj..',
      '..hhhhhhhj..',
      '..hkkkkhhj..',
      '..hhhhhhhj..',
      '..hkkkkkhj..',
      '.hhhhhhhhj..',
      'jjjjjjjjjjh.',
      '.hhhhhhhhj..',
    ],
    // Buildings
    market: [
      '............',
      '..rrwwrrww..',
      '.rrwwrrwwrr.',
      '.RRwwRRwwRR.',
      '..v......v..',
      '..v.rgYr.v..',
      '.tttttttttt.',
      '.tuuuuuuuuv.',
      '.uvvvvvvvvv.',
      '.uv......uv.',
      '.vv......vv.',
      '............',
    ],
    barracks: [
      '.....vrr....',
      '.....vrRr...',
      '.....v......',
      '....rRRR....',
      '...rrrrRR...',
      '..rrrrrrRR..',
      '.rrrrrrrrRR.',
      '..tuuuuuuv..',
      '..tuvvvuuv..',
      '..tuvkvuuv..',
      '..tuvvvuuv..',
      '.ccccccccce.',
    ],
    wall: [
      '............',
      '.bb..bb..bc.',
      '.bc..bc..bc.',
      '.abbbbbbbbc.',
      '.cccccccccc.',
      '.bbbcbbbbcc.',
      '.cccccccccc.',
      '.bcbbbbcbbc.',
      '.cccccccccc.',
      '.bbbbcbbbcc.',
      '.eeeeeeeeee.',
      '............',
    ],
    forge: [
      '............',
      '...z..E.....',
      '.....F..z...',
      '....E.......',
      '...abbbbbbc.',
      '.abbbbbbbcc.',
      '..ecccccce..',
      '....ccce....',
      '....ccce....',
      '...cccccee..',
      '..ceeeeeeek.',
      '............',
    ],
    drillmaster: [
      '............',
      '....wwww....',
      '..wwrrrrww..',
      '.wrrwwwwrrw.',
      '.wrwrrrrwrw.',
      '.wrwrRRrwrw.',
      '.wrwrRRrwrw.',
      '.wrwrrrrwrw.',
      '.wrrwwwwrrw.',
      '..wwrrrrww..',
      '....wwww....',
      '............',
    ],
    treasury: [
      '............',
      '....t..t....',
      '.....tt.....',
      '....vuuv....',
      '.....uu.....',
      '...tuuuuu...',
      '..tuuyYuuv..',
      '.ttuyuuuuuv.',
      '.tuuuyYuuuv.',
      '.tuuuuuyuuv.',
      '..uuuyYuuv..',
      '...vvvvvv...',
    ],
    workshop: [
      '............',
      '........ttu.',
      '.aaaaaaat.u.',
      '.bbbbbbbttv.',
      '.c.c.c.c....',
      '............',
      '............',
      '.tttttttttt.',
      '.uuuuuuuuuu.',
      '.tuuvuuuvuv.',
      '.vvvvvvvvvv.',
      '............',
    ],
    tower: [
      '............',
      '..ab.ab.bc..',
      '..abbbbbbc..',
      '..abbbbbcc..',
      '...abbbcc...',
      '...abobcc...',
      '...abobcc...',
      '...abbbcc...',
      '...abbbcc...',
      '...abvvcc...',
      '..abbvvcce..',
      '..bbbvvccee.',
    ],
    stable: [
      '............',
      '....abbc....',
      '..aabbbbcc..',
      '.abc....cce.',
      '.ao......oe.',
      '.ab......ce.',
      '.ao......oe.',
      '.ab......ce.',
      '.bc......ce.',
      'bbc......cee',
      '............',
      '............',
    ],
    siege: [
      '............',
      '.cc.........',
      '.ceu........',
      '..uut.......',
      '....ut......',
      '.....ut..v..',
      '......utvv..',
      '.......uv...',
      '..tttttttt..',
      '.uuvuuuuvuv.',
      '.kcck..kcck.',
      '..kk....kk..',
    ],
    herald: [
      '............',
      '.........yd.',
      '........yYd.',
      '.yyyyyyyYYd.',
      '.dYdddYddYd.',
      '..rrrrrr.dd.',
      '..rryyrr....',
      '..rryyrr....',
      '..rrrrrr....',
      '..r.rr.r....',
      '............',
      '............',
    ],
    chapel: [
      '.....y......',
      '....yYd.....',
      '.....d......',
      '....BNN.....',
      '...BBNNN....',
      '..BBBNNNN...',
      '.BBBBNNNNN..',
      '..wwwwwwh...',
      '..wwwYwwh...',
      '..wwoooww...',
      '..wwoooww...',
      '.hhhooohhh..',
    ],
    // Units
    militia: [
      '........a.a.',
      '........aaa.',
      '...uuu...u..',
      '..uppp...u..',
      '...ppp...u..',
      '..hhhhhp.u..',
      '.hhhhhhhpu..',
      '.p.hhhh..u..',
      '...hhhh..u..',
      '...v..v..u..',
      '...v..v..u..',
      '..vv..vv.u..',
    ],
    spear: [
      '.........a..',
      '........aba.',
      '....bb...u..',
      '...bbbc..u..',
      '...ppp...u..',
      '..NBBBBp.u..',
      '.NBBBBBBpu..',
      '.p.BBBB..u..',
      '...BBBB..u..',
      '...k..k..u..',
      '...k..k..u..',
      '..kk..kk.u..',
    ],
    archer: [
      '........t...',
      '...GG....t..',
      '..GggG...ta.',
      '..Gppp....ta',
      '...ppp....ta',
      '..GggggppPta',
      '.GggggG...ta',
      '.p.gggg...ta',
      '...gggg..ta.',
      '...v..v..t..',
      '...v..v.t...',
      '..vv..vv....',
    ],
    knight: [
      '...rr.......',
      '....rr......',
      '...abbc.....',
      '...oooo.....',
      '...bbbc.....',
      '..abbbbcaaa.',
      '.abbbbbcaBa.',
      '.a.bbbbcBBB.',
      '...bbbbcaBa.',
      '...c..c..a..',
      '...c..c.....',
      '..ee..ee....',
    ],
    paladin: [
      '...y..y.....',
      '...yyyy.....',
      '...aaab.....',
      '...oooo.....',
      '...aaab.....',
      '..wwYwwh.Y..',
      '.wwwYwwhYYY.',
      '.w.YYYYh.Y..',
      '...wwYwh.Y..',
      '...wwYwh.Y..',
      '...a..b..Y..',
      '..aa..bb.d..',
    ],
    // Map tiles
    vein: [
      '............',
      '............',
      '....bbb.....',
      '...bcYcc....',
      '..bccccyc...',
      '..cYcccccc..',
      '.bcccyYccce.',
      '.cccccccYce.',
      '.ccYyccccce.',
      '.eeeeeeeeee.',
      '............',
      '............',
    ],
    village: [
      '............',
      '.......r....',
      '......rrR...',
      '.....rrrRR..',
      '..r.rrrrrRR.',
      '.rrRrhhhhj..',
      'rrrrRhhoohj.',
      '.hhhjhhoohj.',
      '.hohjhhhhhj.',
      '.hhhjhhuuhj.',
      '.hhhjhhuuhj.',
      '............',
    ],
    ruins: [
      '............',
      '..bc........',
      '..bc....b...',
      '..bc...bc...',
      '..bc...bc...',
      '.bbcc..bcc..',
      '.bbccb.bcc..',
      '.bbccbbbccc.',
      '.cccccccccc.',
      '.bbcbbbcbbc.',
      '.eeeeeeeeee.',
      '............',
    ],
    bandits: [
      '............',
      '.a........a.',
      '..ab....ba..',
      '...ab..ba...',
      '....abba....',
      '.....bb.....',
      '....ab.b....',
      '...Yb..bY...',
      '..uY....Yu..',
      '.uu......uu.',
      '.v........v.',
      '............',
    ],
    forest: [
      '............',
      '...G........',
      '..lgG...G...',
      '..gGG..lgG..',
      '.lggGG.ggG..',
      '.ggGGGlggGG.',
      '..lgG.gggGG.',
      '.lggGGlggGG.',
      '.gggGGGggGGG',
      '...v..gggGG.',
      '...v....v...',
      '........v...',
    ],
    // ART-END
  };

  // Names that show the picture of another icon.
  const ALIASES = {
    catapult: 'siege',
    'g-weapon': 'sword',
    'g-armor': 'armor',
    // Clearing decorations are drawn with the icon of a collection find.
    'k-hay': 'c-wheat',
    'k-cart': 'c-coin',
    'k-camp': 'c-antler',
    'k-tent': 'c-pennant',
    'k-shrine': 'c-bell',
    'k-statue': 'c-scroll',
  };

  const ICONS = Object.assign({}, ART);
  for (const [alias, target] of Object.entries(ALIASES)) ICONS[alias] = ART[target];

  // Adds a one-pixel contour in 'o' around the shape: empty cells reachable
  // from the border through empty cells, next to a painted cell, become 'o'.
  // Enclosed holes stay empty. Works on any rectangular bitmap.
  function outlined(rows) {
    const h = rows.length;
    const w = h ? rows[0].length : 0;
    const cells = rows.map((row) => row.split(''));
    const outside = cells.map((row) => row.map(() => false));
    const stack = [];
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        if ((y === 0 || x === 0 || y === h - 1 || x === w - 1) && cells[y][x] === EMPTY) {
          outside[y][x] = true;
          stack.push([x, y]);
        }
      }
    }
    const steps = [[1, 0], [-1, 0], [0, 1], [0, -1]];
    while (stack.length) {
      const [x, y] = stack.pop();
      for (const [dx, dy] of steps) {
        const nx = x + dx;
        const ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        if (outside[ny][nx] || cells[ny][nx] !== EMPTY) continue;
        outside[ny][nx] = true;
        stack.push([nx, ny]);
      }
    }
    const painted = (x, y) => x >= 0 && y >= 0 && x < w && y < h && cells[y][x] !== EMPTY;
    return cells.map((row, y) =>
      row.map((ch, x) => {
        if (!outside[y][x]) return ch;
        return steps.some(([dx, dy]) => painted(x + dx, y + dy)) ? OUTLINE : ch;
      }).join('')
    );
  }

  // RGBA bytes of an icon, rows from the top; empty pixels are all zero.
  function pixels(name) {
    const rows = Object.prototype.hasOwnProperty.call(ICONS, name) ? ICONS[name] : null;
    if (!rows) throw new Error('no icon named "' + name + '"');
    const out = new Uint8ClampedArray(N * N * 4);
    outlined(rows).forEach((row, y) => {
      for (let x = 0; x < N; x++) {
        const ch = row[x];
        if (ch === EMPTY) continue;
        const rgb = PAL[ch];
        if (!rgb) throw new Error('icon "' + name + '" uses "' + ch + '", not a palette letter');
        out.set([rgb[0], rgb[1], rgb[2], 255], (y * N + x) * 4);
      }
    });
    return out;
  }

  const BASE_RULE =
    '.ic{display:inline-block;width:1.5em;height:1.5em;vertical-align:-0.4em;' +
    'background-size:100% 100%;background-repeat:no-repeat;' +
    'image-rendering:crisp-edges;image-rendering:pixelated;flex:0 0 auto}';

  // Builds one style element with the base class and a class per icon.
  function install(doc) {
    const canvas = doc.createElement('canvas');
    canvas.width = N;
    canvas.height = N;
    const ctx = canvas.getContext('2d');
    const rules = [BASE_RULE];
    for (const name of Object.keys(ICONS)) {
      ctx.clearRect(0, 0, N, N);
      const img = ctx.createImageData(N, N);
      img.data.set(pixels(name));
      ctx.putImageData(img, 0, 0);
      rules.push('.ic-' + name + '{background-image:url(' + canvas.toDataURL('image/png') + ')}');
    }
    const style = doc.createElement('style');
    style.textContent = rules.join('\n');
    doc.head.appendChild(style);
    return style;
  }

  const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  const attr = (t) => String(t).replace(/[&<>"']/g, (c) => ENTITIES[c]);

  // HTML of an empty icon element. With a title it is announced as an image,
  // without one it is hidden from assistive technology.
  function tag(name, title) {
    const cls = 'ic ic-' + attr(name);
    if (title === undefined || title === null || title === '') {
      return '<i class="' + cls + '" aria-hidden="true"></i>';
    }
    const t = attr(title);
    return '<i class="' + cls + '" title="' + t + '" aria-label="' + t + '" role="img"></i>';
  }

  const FortressIcons = { N, ICONS, PAL, ALIASES, pixels, outlined, install, tag };

  if (typeof module === 'object' && module.exports) module.exports = FortressIcons;
  if (root) root.FortressIcons = FortressIcons;
  if (typeof document !== 'undefined' && document.head) install(document);
})(typeof window !== 'undefined' ? window : null);

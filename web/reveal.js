// Chest reveal: a full-window pixel-art stage on which an opened chest drops
// in, is knocked open, bursts, deals its loot as cards and sends the loot
// flying into the display. It shows only what the rules already credited.
// The pure parts (timings, cards, cracks, sprites) also load under node.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})('CMReveal', function (root, need) {
  'use strict';

  const art = () => root.FortressArt || need('./assets/js/fortress-art.js');

  // Chest rarities: title, stage colour, glow, clicks to open, sparks, ray strength.
  const RAR = [
    { name: 'Wooden chest', color: '#d9a66b', glow: [255, 196, 120], clicks: 5, sparks: 14, rays: 0 },
    { name: 'Iron chest', color: '#c3d2ee', glow: [170, 205, 255], clicks: 8, sparks: 26, rays: 0.25 },
    { name: 'Golden chest', color: '#ffd45c', glow: [255, 214, 92], clicks: 12, sparks: 56, rays: 0.7 },
    { name: 'Royal chest', color: '#c9a8ff', glow: [205, 165, 255], clicks: 18, sparks: 90, rays: 1 },
  ];
  const WORDS = ['common', 'uncommon', 'rare', 'epic', 'legendary'];
  // Cards are dealt in this order of kinds; equal kinds keep their order.
  const KIND_ORDER = { repair: 0, gold: 1, jackpot: 2, relic: 3, gear: 3.5, part: 3.6, deco: 4, more: 5 };
  const KIND_ICON = { repair: 'repair', more: 'chest' };

  // Milliseconds; the calm figures apply when the system asks for reduced motion.
  const T = {
    drop: 420, dropCalm: 150, squash: 140, hop: 280,
    lid: 1400, flash: 260, heap: 250, column: 1400,
    cardStart: 240, cardGap: 260, cardGapCalm: 90, pause: 420, pauseRarity: 160, pauseCalm: 100,
    finish: 500, count: 480, countJackpot: 650, stamp: 650, skipBack: 10000,
    fade: 400, flyMin: 520, flyMax: 640, flyCalm: 250, flyCard: 90, flyCoin: 55, closeAfter: 60,
    settle: 1000, rest: 8000,
  };
  const OUTLINE = [34, 28, 40];
  const GRAVITY = 0.00022;

  // --- Pure parts ------------------------------------------------------------

  const rarityOf = (r) => (Number.isInteger(r) && r >= 0 && r <= 3 ? r : 0);
  const clamp01 = (x) => Math.max(0, Math.min(1, x));

  // Clicks a batch of `count` chests of best rarity r takes to open.
  function clicksNeeded(r, count, calm) {
    const n = RAR[rarityOf(r)].clicks + Math.min(10, Math.max(0, (count || 1) - 1));
    return calm ? Math.ceil(n / 3) : n;
  }

  const kindKey = (it) => (it.k === 'gold' ? (it.jackpot ? KIND_ORDER.jackpot : KIND_ORDER.gold) : KIND_ORDER[it.k] ?? 4.5);

  function order(items) {
    return items
      .map((it, i) => ({ it, i }))
      .sort((a, b) => kindKey(a.it) - kindKey(b.it) || a.i - b.i)
      .map((x) => x.it);
  }

  const isNew = (it) => (it.k === 'deco' && !it.dupe) || (it.k === 'gear' && it.scrap == null) || it.k === 'part';
  const pauses = (it) => (it.k === 'gold' && !!it.jackpot) || it.k === 'relic' || it.k === 'deco' || isNew(it);

  // When each card is dealt, in ms after the burst, and when the reveal finishes.
  function schedule(items, calm) {
    let at = T.cardStart;
    const times = [];
    for (const it of items) {
      if (pauses(it)) at += calm ? T.pauseCalm : T.pause + (isNew(it) ? T.pauseRarity * (Number(it.r) || 0) : 0);
      times.push(at);
      at += calm ? T.cardGapCalm : T.cardGap;
    }
    const last = times.length ? times[times.length - 1] : 0;
    return { times, finish: last + T.finish };
  }

  function stampOf(it, jackpots) {
    if (it.k === 'gold' && it.jackpot) return '×' + it.jackpot + (jackpots > 1 ? ' ×' + jackpots : '');
    if (it.done) return 'set!';
    if (it.k === 'part') return it.have >= it.need ? 'complete!' : 'legendary part!';
    if (it.r === 4) return 'legendary!';
    if (it.r === 3) return 'epic!';
    return 'new!';
  }

  const isBig = (it) =>
    (it.k === 'gold' && !!it.jackpot) || !!it.done || it.k === 'part' ||
    (it.k === 'deco' && !it.dupe && it.r >= 2) || (it.k === 'gear' && it.r >= 3);

  // A card as plain parts: icon name, first and second line (HTML), the amount
  // its counter rises to (or null), the rarity class, and the stamp of a big card.
  function card(it, h, jackpots) {
    const { esc, fmt, ic } = h;
    const word = WORDS[it.r] || '';
    let icon = KIND_ICON[it.k] || (it.k === 'deco' || it.k === 'gear' || it.k === 'part' ? it.icon : it.k);
    let head = '';
    let label = '';
    let count = null;
    if (it.k === 'repair') {
      head = (Array.isArray(it.ids) ? it.ids : []).map((id) => ic(String(id))).join('');
      label = 'repaired';
    } else if (it.k === 'relic') {
      head = esc(it.name);
      label = 'new relic';
    } else if (it.k === 'more') {
      head = '+' + fmt(it.n);
      label = (it.fresh > 0 ? fmt(it.fresh) + ' new · ' : '') + 'more pieces';
    } else if (it.k === 'deco') {
      head = esc(it.name);
      label = word + (it.dupe ? ' · ×' + fmt(it.n) : it.shown ? ' · placed' : ' · new');
    } else if (it.k === 'part') {
      head = esc(it.name);
      label = fmt(it.have) + '/' + fmt(it.need) + ' · ' + esc(String(it.legName || '').split(',')[0]);
    } else if (it.k === 'gear') {
      head = esc(it.name);
      label = word + (it.scrap != null ? ' · scrapped +' + fmt(it.scrap) : ' · ' + (it.up ? '▲ ' : '') + (typeof it.pText === 'string' ? esc(it.pText) : fmt(it.p)));
    } else {
      head = '+0';
      label = esc(it.k);
      count = Number(it.n) > 0 ? Number(it.n) : 0;
    }
    const big = isBig(it);
    return { icon: String(icon || 'chest'), head, label, count, r: Math.max(0, Math.min(4, Number(it.r) || 0)), big, stamp: big ? stampOf(it, jackpots) : '' };
  }

  // Nine crack paths from a seeded linear congruential generator, each a list
  // of [x, y] pixels relative to the chest's foot.
  function cracks(seed, r) {
    let st = seed & 0x7fffffff;
    const rnd = () => {
      st = (Math.imul(st, 1103515245) + 12345) & 0x7fffffff;
      return st / 0x7fffffff;
    };
    const inside = (x, y) => x >= -14 && x <= 13 && y >= -27 && y <= -3;
    const paths = [];
    for (let i = 0; i < 9; i++) {
      let x;
      let y;
      if (i % 3 === 0) {
        x = rnd() < 0.5 ? -5 : 1;
        y = -10;
      } else {
        x = -14 + Math.floor(rnd() * 28);
        y = rnd() < 0.5 ? -27 : -4;
      }
      const path = [[x, y]];
      for (let step = 0; step < 7 + r; step++) {
        const nx = rnd() < 0.6 ? x + (x < 0 ? -1 : 1) : x;
        const ny = rnd() < 0.7 ? y + Math.sign(-14 - y) : y;
        if (!inside(nx, ny)) break;
        x = nx;
        y = ny;
        path.push([x, y]);
      }
      paths.push(path);
    }
    return paths;
  }

  const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));
  const WHITE = [255, 255, 255];
  const BLACK = [0, 0, 0];

  // Puts a one-pixel outline round a w × h picture of [r, g, b] or null pixels.
  function outlined(w, h, px) {
    const W = w + 2;
    const H = h + 2;
    const data = new Uint8ClampedArray(W * H * 4);
    const get = (x, y) => (x >= 0 && y >= 0 && x < w && y < h ? px[y * w + x] : null);
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        let rgb = get(x - 1, y - 1);
        if (!rgb && (get(x - 2, y - 1) || get(x, y - 1) || get(x - 1, y - 2) || get(x - 1, y))) rgb = OUTLINE;
        if (!rgb) continue;
        data.set(rgb, (y * W + x) * 4);
        data[(y * W + x) * 4 + 3] = 255;
      }
    }
    return { w: W, h: H, data };
  }

  const grain = (x, y) => ((7 * x + 13 * y) ^ (x * y)) % 11 === 0;
  const band = (x) => x === 3 || x === 4 || x === 25 || x === 26;

  // The chest's body (30 × 14) and lid (30 × 11), each outlined, as RGBA.
  function spritePixels(r, gift) {
    const A = art();
    const [body, dark, metal, lock] = gift ? A.GIFT : A.CHEST[rarityOf(r)];
    const light = mix(body, WHITE, 0.18);
    const metalDark = mix(metal, BLACK, 0.25);
    const b = [];
    for (let y = 0; y < 14; y++) {
      for (let x = 0; x < 30; x++) {
        let c = y === 0 ? light : y >= 11 || x >= 27 || grain(x, y) ? dark : body;
        if (band(x)) c = x === 4 || x === 26 ? metalDark : metal;
        if (x >= 12 && x <= 17 && y <= 7) {
          c = x === 17 || y === 7 ? metalDark : metal;
          if ((x === 14 || x === 15) && y >= 2 && y <= 5) c = lock;
          if (x === 14 && (y === 3 || y === 4)) c = OUTLINE;
        }
        b.push(c);
      }
    }
    const taper = [5, 3, 2, 1, 1];
    const l = [];
    for (let y = 0; y < 11; y++) {
      const cut = taper[y] || 0;
      for (let x = 0; x < 30; x++) {
        if (x < cut || x >= 30 - cut) {
          l.push(null);
          continue;
        }
        let c = y <= 1 ? light : y === 10 || x >= 27 - cut || grain(x, y + 3) ? dark : body;
        if (band(x)) c = x === 4 || x === 26 ? metalDark : metal;
        if (x >= 13 && x <= 16 && y > 6) c = (x === 14 || x === 15) && y >= 8 && y <= 9 ? lock : metal;
        l.push(c);
      }
    }
    if (!gift && rarityOf(r) === 3) for (const [x, y] of [[8, 5], [21, 5], [11, 3], [18, 3]]) l[y * 30 + x] = lock;
    return { body: outlined(30, 14, b), lid: outlined(30, 11, l) };
  }

  const spriteCache = new Map();
  function sprites(r, gift) {
    const key = gift ? 'gift' : String(rarityOf(r));
    if (!spriteCache.has(key)) spriteCache.set(key, spritePixels(r, gift));
    return spriteCache.get(key);
  }

  const pure = { RAR, WORDS, T, need: clicksNeeded, order, schedule, card, cracks, sprites };
  if (need) return pure;

  // --- The stage in the page -------------------------------------------------

  const doc = root.document;
  // The stage's clock. Date.now rather than performance.now: it is the clock
  // the browser tests drive, and a step of the wall clock only cuts one
  // animation short.
  const now = () => Date.now();

  let el = null; // stage elements, made on the first play
  let st = null; // the reveal on screen
  let gen = 0;
  let raf = 0;
  let frames = 0;
  let flights = [];
  let eatClick = false;
  const drawn = { frames: 0, ms: 0 }; // pictures drawn and their time, for the benchmark

  const plainEsc = (t) => String(t).replace(/[&<>"']/g, (c) => '&#' + c.charCodeAt(0) + ';');

  function stage() {
    if (el) return el;
    const box = doc.createElement('div');
    box.id = 'reveal';
    box.hidden = true;
    box.innerHTML =
      '<canvas class="rv-art"></canvas>' +
      '<h2 class="rv-title"></h2>' +
      '<button type="button" class="rv-skip" data-rv="skip" title="skip">✕</button>' +
      '<div class="rv-loot"></div>' +
      '<div class="rv-foot"></div>';
    const fly = doc.createElement('div');
    fly.id = 'reveal-fly';
    doc.body.append(box, fly);
    el = {
      box, fly,
      canvas: box.querySelector('.rv-art'),
      title: box.querySelector('.rv-title'),
      loot: box.querySelector('.rv-loot'),
      foot: box.querySelector('.rv-foot'),
      low: doc.createElement('canvas'),
    };
    box.addEventListener('pointerdown', onPointer);
    box.addEventListener('click', onClick);
    doc.addEventListener('keydown', onKey, true);
    root.addEventListener('resize', () => st && (st.sized = false, kick()));
    return el;
  }

  // --- Sound: every sound made on the spot from tones and noise -------------

  let ac = null;
  function audio() {
    if (ac === null) {
      try {
        const Ctx = root.AudioContext || root.webkitAudioContext;
        ac = Ctx ? new Ctx() : false;
      } catch (e) {
        ac = false;
      }
    }
    return ac || null;
  }

  function tone(freq, dur, type, vol, delay, slide) {
    const a = st && st.audio;
    if (!a) return;
    try {
      const t0 = a.currentTime + (delay || 0) / 1000;
      const o = a.createOscillator();
      const g = a.createGain();
      o.type = type || 'square';
      o.frequency.setValueAtTime(freq, t0);
      if (slide) o.frequency.exponentialRampToValueAtTime(slide, t0 + dur / 1000);
      g.gain.setValueAtTime(0.0001, t0);
      g.gain.exponentialRampToValueAtTime(vol || 0.05, t0 + 0.005);
      g.gain.exponentialRampToValueAtTime(0.0001, t0 + dur / 1000);
      o.connect(g).connect(a.destination);
      o.start(t0);
      o.stop(t0 + dur / 1000 + 0.02);
    } catch (e) {
      // a sound that cannot play is left out
    }
  }

  function noise(dur, vol, freq) {
    const a = st && st.audio;
    if (!a) return;
    try {
      const n = Math.ceil((a.sampleRate * dur) / 1000);
      const buf = a.createBuffer(1, n, a.sampleRate);
      const ch = buf.getChannelData(0);
      for (let i = 0; i < n; i++) ch[i] = (Math.random() * 2 - 1) * (1 - i / n);
      const src = a.createBufferSource();
      const f = a.createBiquadFilter();
      const g = a.createGain();
      src.buffer = buf;
      f.type = 'lowpass';
      f.frequency.value = freq;
      g.gain.value = vol;
      src.connect(f).connect(g).connect(a.destination);
      src.start();
    } catch (e) {
      // as above
    }
  }

  const sfx = {
    thud: () => (noise(180, 0.5, 220), tone(70, 160, 'sine', 0.2, 0, 40)),
    knock: (p) => (noise(60, 0.35, 900 + 900 * p), tone(180 + 220 * p, 70, 'triangle', 0.08)),
    pop: (r) => {
      noise(240, 0.4, 2400);
      [523, 659, 784, 1047, 1319].slice(0, 2 + r).forEach((f, i) => tone(f, 180, 'square', 0.04, i * 55));
    },
    card: (i) => tone(660 + 110 * i, 110, 'triangle', 0.05),
    tick: () => tone(1800, 25, 'square', 0.015),
    jackpot: () => [523, 659, 784, 1047].forEach((f, i) => (tone(f, 160, 'square', 0.04, i * 70), tone(2 * f, 160, 'triangle', 0.025, i * 70))),
    coin: () => (tone(1568, 60, 'square', 0.03), tone(2093, 120, 'square', 0.03, 60)),
  };

  // --- Playing ---------------------------------------------------------------

  const calmWanted = () => !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches);

  function helpers(o) {
    return {
      esc: typeof o.esc === 'function' ? o.esc : plainEsc,
      fmt: typeof o.fmt === 'function' ? o.fmt : (n) => String(Math.floor(n)),
      ic: typeof o.ic === 'function' ? o.ic : () => '',
    };
  }

  function play(res, o) {
    o = o || {};
    stage();
    gen += 1;
    const r = rarityOf(res && res.r);
    const count = Math.max(1, Number(res && res.count) || 1);
    const items = order((res && Array.isArray(res.items) ? res.items : []).filter((x) => x && typeof x === 'object'));
    const calm = calmWanted();
    const t = now();
    st = {
      gen, r, count, items, calm, o,
      h: helpers(o),
      gift: !!(res && res.why === 'winter'),
      more: Math.max(0, Number(o.more) || 0),
      audio: o.sound ? audio() : null,
      phase: 'drop', t0: t, hits: 0, need: clicksNeeded(r, count, calm),
      paths: cracks(Math.floor(Math.random() * 0x7fffffff), r),
      particles: [], shake: 0, flash: 0, squashAt: -1e9, lastMove: t,
      burstAt: 0, lid: null, plan: null, cards: [], doneAt: 0, leave: null, sized: false,
    };
    if (st.audio && st.audio.state === 'suspended') st.audio.resume().catch(() => {});
    const title = (count > 1 ? count + ' × ' : '') + ((res && res.name) || RAR[r].name);
    el.title.textContent = title;
    el.box.className = 'reveal r' + r + (calm ? ' calm' : '');
    el.box.style.setProperty('--rc', RAR[r].color);
    el.loot.className = 'rv-loot' + (items.length > 5 ? ' many' : '');
    el.loot.textContent = '';
    el.box.hidden = false;
    eatClick = false;
    footer();
    kick();
  }

  function footer() {
    const { ic, fmt } = st.h;
    if (st.phase === 'done') {
      let html = '<button type="button" class="rv-collect" data-rv="close">collect</button>';
      if (st.more > 0) html += '<button type="button" data-rv="next">next ' + ic('chest') + fmt(st.more) + '</button>';
      if (st.more >= 3) html += '<button type="button" data-rv="all">all ' + fmt(st.more) + '</button>';
      el.foot.innerHTML = html;
      el.foot.title = '';
      const first = el.foot.querySelector('button');
      if (first) first.focus({ preventScroll: true });
      return;
    }
    if (st.phase === 'leaving' || st.phase === 'open') {
      el.foot.innerHTML = '';
      return;
    }
    let pips = '';
    for (let i = 0; i < st.need; i++) pips += '<i class="pip' + (i < st.hits ? ' on' : '') + '"></i>';
    el.foot.innerHTML = '<span class="rv-pips">' + pips + '</span><span class="rv-hint">' + (st.hits ? 'keep clicking' : 'click it open') + '</span>';
    el.foot.title = 'click the chest to break it open';
  }

  function burstParticles(n, kinds, from) {
    for (let i = 0; i < n; i++) st.particles.push(particle(kinds(), from));
  }

  function particle(kind, from) {
    const t = now();
    const up = kind === 'coin' || kind === 'star' ? 0.1 + Math.random() * 0.22 : 0.05 + Math.random() * 0.12;
    return {
      kind, born: t,
      x: from.x + (Math.random() * 2 - 1) * from.spread, y: from.y,
      vx: (Math.random() * 2 - 1) * from.speed, vy: -up * from.lift,
      life: kind === 'dust' ? 500 : kind === 'spark' ? 900 : kind === 'star' ? 1300 : 4000,
    };
  }

  function hit() {
    if (!st || (st.phase !== 'drop' && st.phase !== 'charge')) return false;
    const t = now();
    st.phase = 'charge';
    st.hits += 1;
    st.squashAt = t;
    st.lastMove = t;
    const p = st.hits / st.need;
    sfx.knock(p);
    if (!st.calm) {
      const n = 2 + st.r + Math.round(3 * p);
      let i = 0;
      burstParticles(n, () => (i++ % 3 === 2 ? 'chip' : Math.random() < 0.6 ? 'coin' : 'spark'), { x: 0, y: -16, spread: 10, speed: 0.06, lift: 0.9 });
      st.shake = Math.max(st.shake, 40 + 60 * p);
    }
    if (st.hits >= st.need) burst();
    else footer();
    kick();
    return true;
  }

  function burst() {
    const t = now();
    st.phase = 'open';
    st.burstAt = t;
    st.lastMove = t;
    const side = Math.random() < 0.5 ? -1 : 1;
    st.lid = { vx: side * (0.02 + 0.02 * st.r), vy: -(0.16 + 0.03 * st.r), spin: side * (0.004 + Math.random() * 0.004) };
    if (!st.calm) {
      if (st.r >= 2) st.flash = 0.55;
      st.shake = 120 + 80 * st.r;
    }
    const n = st.calm ? Math.round(RAR[st.r].sparks / 3) : RAR[st.r].sparks;
    burstParticles(n, () => (Math.random() < 0.55 ? 'coin' : st.r === 3 && Math.random() < 0.5 ? 'star' : 'spark'), { x: 0, y: -18, spread: 8, speed: 0.14, lift: 1.2 });
    sfx.pop(st.r);
    st.plan = schedule(st.items, st.calm);
    footer();
  }

  function deal(i, at) {
    const it = st.items[i];
    const jackpots = it.k === 'gold' && it.jackpot ? it.jackpots || 1 : 0;
    const c = card(it, st.h, jackpots);
    const div = doc.createElement('div');
    div.className = 'card r' + c.r + (c.big ? ' big' : '') + ' k-' + String(it.k).replace(/[^a-z]/g, '');
    div.innerHTML =
      st.h.ic(c.icon) + '<b>' + c.head + '</b><span>' + c.label + '</span>' + (c.stamp ? '<em class="stamp">' + st.h.esc(c.stamp) + '</em>' : '');
    el.loot.append(div);
    st.cards.push({ it, c, div, at, num: div.querySelector('b'), shown: c.count === null ? null : 0, ticks: 0, stamped: !(c.big && (it.jackpot || it.done)) });
    sfx.card(i);
  }

  function finish() {
    st.phase = 'done';
    st.doneAt = now();
    st.lastMove = st.doneAt;
    footer();
  }

  // Bursts a closed chest, deals every missing card already counted up, and finishes.
  function skip() {
    if (!st || st.phase === 'done' || st.phase === 'leaving') return;
    if (st.phase !== 'open') {
      st.hits = st.need;
      burst();
    }
    const back = now() - T.skipBack;
    for (let i = st.cards.length; i < st.items.length; i++) deal(i, back);
    stepCards(now());
    finish();
    kick();
  }

  const ACTIONS = { close: 'close', next: 'next', all: 'all' };

  // Loot leaves the stage: once per reveal, and only once the cards are all out.
  function collect(action) {
    if (!st || st.phase !== 'done') return;
    const t = now();
    st.phase = 'leaving';
    st.action = ACTIONS[action] || 'close';
    el.box.classList.add('leaving');
    footer();
    const target = typeof st.o.target === 'function' ? st.o.target : () => null;
    let last = t + T.fade;
    st.cards.forEach((cd, n) => {
      cd.div.classList.add('gone');
      const to = target(cd.it.k);
      if (!to || !to.getClientRects || !to.getClientRects().length) return;
      const from = (cd.div.querySelector('.ic') || cd.div).getBoundingClientRect();
      const dest = to.getBoundingClientRect();
      const coins = cd.it.k === 'gold' ? Math.min(6, 2 + Math.round(Math.log10((Number(cd.it.n) || 0) + 1))) : 1;
      for (let j = 0; j < coins; j++) {
        const f = flight(cd, j, from, dest, t + T.flyCard * n + T.flyCoin * j);
        last = Math.max(last, f.start + f.dur + T.closeAfter);
      }
    });
    st.leave = { gen: st.gen, at: last };
    kick();
  }

  function flight(cd, j, from, dest, start) {
    const ax = from.left + from.width / 2;
    const ay = from.top + from.height / 2;
    const bx = dest.left + dest.width / 2;
    const by = dest.top + dest.height / 2;
    const side = (Math.random() * 2 - 1) * 30;
    const len = Math.hypot(bx - ax, by - ay) || 1;
    const f = {
      gen: st.gen, cd, first: j === 0, start, onLand: st.o.onLand,
      dur: st.calm ? T.flyCalm : T.flyMin + Math.random() * (T.flyMax - T.flyMin),
      a: [ax, ay], b: [bx, by],
      c: [ax + 0.45 * (bx - ax) - ((by - ay) / len) * side, ay + 0.45 * (by - ay) + ((bx - ax) / len) * side - (80 + Math.random() * 60)],
      node: null, landed: false,
    };
    const icon = cd.it.k === 'gold' ? 'gold' : cd.c.icon;
    const node = doc.createElement('div');
    node.className = 'rv-flyer';
    node.innerHTML = st.h.ic(icon);
    node.style.transform = 'translate(' + ax + 'px,' + ay + 'px) scale(1)';
    node.style.visibility = 'hidden';
    el.fly.append(node);
    f.node = node;
    flights.push(f);
    return f;
  }

  function close(g) {
    if (!st || st.gen !== g) return;
    const s = st;
    st = null;
    el.box.hidden = true;
    el.box.classList.remove('leaving');
    el.loot.textContent = '';
    if (typeof s.o.onDone === 'function') s.o.onDone(s.action || 'close');
  }

  // --- Input -----------------------------------------------------------------

  function onPointer(e) {
    eatClick = false;
    if (!st || e.button !== 0 || e.target.closest('button')) return;
    if (st.phase === 'drop' || st.phase === 'charge') {
      e.preventDefault();
      // The click that follows this press is used up by the hit, so the press
      // that breaks the chest open does not also skip its cards.
      eatClick = hit();
    }
  }

  function onClick(e) {
    if (eatClick) {
      eatClick = false;
      return;
    }
    if (!st) return;
    const btn = e.target.closest('button');
    const act = btn ? btn.getAttribute('data-rv') : null;
    if (act === 'skip') {
      skip();
      collect('close');
    } else if (act) collect(act);
    else if (!btn && st.phase === 'done') collect('close');
    else if (!btn && st.phase === 'open') skip();
  }

  function onKey(e) {
    if (!st || st.phase === 'leaving') return;
    const key = e.key === ' ' || e.key === 'Spacebar' ? 'Space' : e.key;
    if (key !== 'Escape' && key !== 'Enter' && key !== 'Space') return;
    e.preventDefault();
    e.stopPropagation();
    if (st.phase === 'done') {
      if (key === 'Escape') collect('close');
      else collect(st.more > 0 ? 'next' : 'close');
    } else if (key === 'Space' && (st.phase === 'drop' || st.phase === 'charge')) {
      if (!e.repeat) hit();
    } else skip();
  }

  // --- Animation loop ----------------------------------------------------------

  function kick() {
    if (!raf) raf = root.requestAnimationFrame(frame);
  }

  function frame() {
    raf = 0;
    frames += 1;
    const t = now();
    const moving = step(t);
    // While the stage fades out its last picture stays; only the loot moves.
    if (st && st.phase !== 'leaving') {
      draw(t);
      drawn.frames += 1;
      drawn.ms += now() - t;
    }
    if (moving) kick();
  }

  // Advances everything to time t; true while anything still moves.
  function step(t) {
    let moving = stepFlights(t);
    if (!st) return moving;
    const dt = Math.min(64, t - (st.lastStep || t));
    st.lastStep = t;
    const drop = st.calm ? T.dropCalm : T.drop;
    if (st.phase === 'drop' && t - st.t0 >= drop * 0.3636 && !st.landed) {
      st.landed = true;
      st.squashAt = t;
      st.lastMove = t;
      sfx.thud();
      burstParticles(st.calm ? 3 : 8, () => 'dust', { x: 0, y: -1, spread: 14, speed: 0.03, lift: 0.25 });
    }
    if (st.phase === 'drop' && t - st.t0 >= drop) st.phase = 'charge';
    if (st.phase === 'open') {
      const off = t - st.burstAt;
      while (st.cards.length < st.items.length && off >= st.plan.times[st.cards.length]) deal(st.cards.length, st.burstAt + st.plan.times[st.cards.length]);
      if (st.cards.length === st.items.length && off >= st.plan.finish) finish();
    }
    stepCards(t);
    stepParticles(t, dt);
    st.shake = Math.max(0, st.shake - dt);
    st.flash = Math.max(0, st.flash - (0.55 * dt) / T.flash);
    if (st.leave && t >= st.leave.at) {
      close(st.leave.gen);
      return moving || flights.length > 0;
    }
    moving = moving || st.phase === 'drop' || st.phase === 'open' || st.phase === 'leaving';
    moving = moving || st.particles.length > 0 || st.shake > 0 || st.flash > 0;
    moving = moving || t - st.lastMove < T.settle || st.cards.some((c) => c.shown !== null && c.shown < c.c.count) || st.cards.some((c) => !c.stamped);
    if (st.phase === 'done') moving = moving || t - st.doneAt < T.rest;
    if (st.burstAt && t - st.burstAt < Math.max(T.lid, T.column)) moving = true;
    return moving;
  }

  function stepCards(t) {
    for (const cd of st.cards) {
      if (cd.shown !== null && cd.shown < cd.c.count) {
        const dur = cd.it.jackpot ? T.countJackpot : T.count;
        const p = clamp01((t - cd.at) / dur);
        const eased = 1 - Math.pow(1 - p, 3);
        cd.shown = p >= 1 ? cd.c.count : Math.floor(cd.c.count * eased);
        cd.num.textContent = '+' + st.h.fmt(cd.shown);
        cd.ticks += 1;
        if (cd.ticks % 8 === 0) sfx.tick();
      }
      if (!cd.stamped && t - cd.at >= T.stamp) {
        cd.stamped = true;
        cd.div.classList.add('stamped');
        sfx.jackpot();
        st.shake = Math.max(st.shake, 160);
        const lw = st.lw || 100;
        const n = st.calm ? 15 : 60;
        for (let i = 0; i < n; i++) {
          const p = particle('coin', { x: (Math.random() - 0.5) * lw, y: -(st.cy || 50) - 4 - Math.random() * 30, spread: 0, speed: 0.02, lift: 0 });
          p.vy = 0.02 + Math.random() * 0.05;
          st.particles.push(p);
        }
      }
    }
  }

  function stepParticles(t, dt) {
    const floor = (st.lh || 200) - (st.cy || 0) + 4;
    st.particles = st.particles.filter((p) => {
      const g = p.kind === 'coin' ? GRAVITY : 0.4 * GRAVITY;
      p.vy += g * dt;
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      return t - p.born < p.life && p.y < floor;
    });
  }

  function stepFlights(t) {
    if (!flights.length) return false;
    flights = flights.filter((f) => {
      const p = (t - f.start) / f.dur;
      if (p < 0) return true;
      if (p >= 1) {
        f.node.remove();
        if (!f.landed) {
          f.landed = true;
          sfx.coin();
          if (f.first && typeof f.onLand === 'function') f.onLand(f.cd.it.k, Number(f.cd.it.n) || 0);
        }
        return false;
      }
      const q = 1 - p;
      const x = q * q * f.a[0] + 2 * q * p * f.c[0] + p * p * f.b[0];
      const y = q * q * f.a[1] + 2 * q * p * f.c[1] + p * p * f.b[1];
      f.node.style.visibility = 'visible';
      f.node.style.transform = 'translate(' + x.toFixed(1) + 'px,' + y.toFixed(1) + 'px) scale(' + (1 - 0.55 * p).toFixed(3) + ')';
      return true;
    });
    return true;
  }

  // --- Drawing -----------------------------------------------------------------

  function size() {
    const dpr = root.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(el.box.clientWidth * dpr));
    const h = Math.max(1, Math.round(el.box.clientHeight * dpr));
    const P = Math.max(2, Math.round(Math.min(w, 1.4 * h) / 150));
    if (el.canvas.width !== w || el.canvas.height !== h) {
      el.canvas.width = w;
      el.canvas.height = h;
    }
    st.P = P;
    st.lw = Math.ceil(w / P);
    st.lh = Math.ceil(h / P);
    el.low.width = st.lw;
    el.low.height = st.lh;
    st.cx = Math.floor(st.lw / 2);
    st.cy = Math.round(0.44 * st.lh) + 7;
    st.sized = true;
    st.img = null;
  }

  function sprite(key, pic) {
    if (!sprite.cache) sprite.cache = new Map();
    if (!sprite.cache.has(key)) {
      const c = doc.createElement('canvas');
      c.width = pic.w;
      c.height = pic.h;
      c.getContext('2d').putImageData(new ImageData(pic.data, pic.w, pic.h), 0, 0);
      sprite.cache.set(key, c);
    }
    return sprite.cache.get(key);
  }

  const easeBounce = (x) => {
    const n = 7.5625;
    const d = 2.75;
    if (x < 1 / d) return n * x * x;
    if (x < 2 / d) return n * (x -= 1.5 / d) * x + 0.75;
    if (x < 2.5 / d) return n * (x -= 2.25 / d) * x + 0.9375;
    return n * (x -= 2.625 / d) * x + 0.984375;
  };

  function draw(t) {
    if (!st.sized) size();
    const g = el.low.getContext('2d');
    const { lw, lh, cx, cy, r } = st;
    const progress = st.hits / st.need;
    const opened = st.burstAt ? 1 : 0;
    glow(g, t, progress, opened);
    let ox = 0;
    let oy = 0;
    if (st.shake > 0) {
      ox = Math.round(Math.random() * 2 - 1);
      oy = Math.round(Math.random() * 2 - 1);
    }
    const drop = st.calm ? T.dropCalm : T.drop;
    let lift = 0;
    if (st.phase === 'drop') lift = (1 - easeBounce(clamp01((t - st.t0) / drop))) * 0.6 * lh;
    const sinceSquash = t - st.squashAt;
    const squash = sinceSquash < T.squash ? Math.sin((Math.PI * sinceSquash) / T.squash) : 0;
    const hop = !opened && sinceSquash < T.hop ? Math.sin((Math.PI * sinceSquash) / T.hop) * 5 * (0.6 + progress) : 0;
    const settle = clamp01(1 - (t - st.lastMove) / T.settle);
    const wobble = st.calm || opened ? 0 : Math.sin(t / 55) * progress * settle;
    const sp = sprites(r, st.gift);
    const body = sprite((st.gift ? 'g' : r) + 'b', sp.body);
    const lid = sprite((st.gift ? 'g' : r) + 'l', sp.lid);
    g.save();
    g.imageSmoothingEnabled = false;
    // Wobble and tilt move whole pixels: a sway sideways and a one-pixel lean.
    g.translate(cx + ox + Math.round(wobble * 2), cy + oy - Math.round(lift + hop));
    if (Math.abs(wobble) > 0.5) g.transform(1, 0, wobble > 0 ? -0.04 : 0.04, 1, 0, 0);
    g.scale(1 + 0.12 * squash, 1 - 0.12 * squash);
    if (opened) heap(g, t);
    g.drawImage(body, -16, -15);
    if (!opened) {
      g.drawImage(lid, -16, -26);
      crackLines(g, progress);
      leak(g, t, progress, settle);
    }
    g.restore();
    if (opened && st.lid && t - st.burstAt < T.lid) flyingLid(g, t, lid);
    particles(g, t);
    if (st.flash > 0) {
      g.fillStyle = 'rgba(255,255,255,' + st.flash.toFixed(3) + ')';
      g.fillRect(0, 0, lw, lh);
    }
    const out = el.canvas.getContext('2d');
    out.imageSmoothingEnabled = false;
    out.clearRect(0, 0, el.canvas.width, el.canvas.height);
    out.drawImage(el.low, 0, 0, lw * st.P, lh * st.P);
  }

  function glow(g, t, progress, opened) {
    const { lw, lh, cx, r } = st;
    const cy = st.cy - 16;
    if (!st.img) st.img = g.createImageData(lw, lh);
    const img = st.img;
    img.data.fill(0);
    const R = 12 + 10 * progress + 16 * opened + 3 * r;
    const rays = opened ? RAR[r].rays : 0;
    const reach = rays > 0 ? R * 2.4 : R;
    const col = st.burstAt ? clamp01(1 - (t - st.burstAt) / T.column) : 0;
    const rgb = mix(RAR[r].glow, WHITE, 0.25);
    const rot = t / 2600;
    const x0 = Math.max(0, Math.floor(cx - reach));
    const x1 = Math.min(lw - 1, Math.ceil(cx + reach));
    const y0 = Math.max(0, Math.floor(cy - Math.max(reach, col > 0 ? cy : 0)));
    const y1 = Math.min(lh - 1, Math.ceil(cy + reach));
    for (let y = y0; y <= y1; y++) {
      for (let x = x0; x <= x1; x++) {
        const dx = x - cx;
        const dy = y - cy;
        const d = Math.hypot(dx, dy);
        let a = d < R ? Math.pow(1 - d / R, 3) * (0.85 + 0.15 * opened) : 0;
        if (rays > 0 && d < reach) {
          const turn = (((Math.atan2(dy, dx) / (2 * Math.PI) + rot) % 1) + 1) % 1;
          const k = turn * 12;
          const i = Math.floor(k);
          const across = Math.abs(k - i - 0.5) * 2;
          if (across < 0.45) a += rays * (i % 2 ? 0.55 : 1) * (1 - across / 0.45) * (1 - d / reach) * 0.45;
        }
        if (col > 0 && dy < 8 && Math.abs(dx) < 7) a += (1 - Math.abs(dx) / 7) * col * 0.7;
        if (a <= 0) continue;
        a = Math.min(0.85, Math.round(a * 14) / 14);
        if (a <= 0) continue;
        const o = (y * lw + x) * 4;
        img.data[o] = rgb[0];
        img.data[o + 1] = rgb[1];
        img.data[o + 2] = rgb[2];
        img.data[o + 3] = Math.round(a * 255);
      }
    }
    g.putImageData(img, 0, 0);
  }

  function leak(g, t, progress, settle) {
    if (progress <= 0) return;
    const rgb = mix(RAR[st.r].glow, WHITE, 0.5);
    const flick = st.calm ? 1 : 0.75 + 0.25 * Math.sin(t / 40) * settle;
    g.fillStyle = 'rgba(' + rgb.join(',') + ',' + (0.5 + 0.5 * progress * flick).toFixed(2) + ')';
    g.fillRect(-13, -14, 26, 1);
    if (st.r < 2) return;
    for (let i = 0; i < 4; i++) {
      const x = -11 + i * 7 + (settle > 0 && !st.calm ? Math.round(Math.sin(t / 90 + i)) : 0);
      const len = Math.round(2 + 6 * progress * (0.6 + 0.4 * Math.abs(Math.sin(t / 120 + i * 1.7))));
      g.fillRect(x, -14 - len, 1, len);
    }
  }

  function crackLines(g, progress) {
    const shown = Math.min(9, Math.ceil(9 * progress));
    const light = 'rgb(' + mix(RAR[st.r].glow, WHITE, 0.4).join(',') + ')';
    const dark = 'rgb(' + OUTLINE.join(',') + ')';
    for (let i = 0; i < shown; i++) {
      g.fillStyle = st.r >= 1 && i % 2 === 0 ? light : dark;
      for (const [x, y] of st.paths[i]) g.fillRect(x, y, 1, 1);
    }
  }

  const HEAP = [[146, 94, 28], [196, 140, 40], [236, 190, 70], [255, 232, 140]];

  function heap(g, t) {
    const rise = Math.round(4 * clamp01((t - st.burstAt) / T.heap));
    for (let x = -12; x <= 11; x++) {
      const top = -14 - Math.round(rise * (1 - Math.abs(x + 0.5) / 13)) - (x % 3 === 0 ? 1 : 0);
      for (let y = top; y <= -13; y++) {
        const tone = (x * 7 + y * 3) & 3;
        g.fillStyle = 'rgb(' + HEAP[y === top ? 3 : tone].join(',') + ')';
        g.fillRect(x, y, 1, 1);
      }
    }
    if (st.r === 3) {
      g.fillStyle = 'rgb(140,232,255)';
      g.fillRect(-6, -15 - Math.min(rise, 2), 1, 1);
      g.fillRect(5, -14 - Math.min(rise, 3), 1, 1);
    }
    if (Math.floor(t / 150) % 5 === 0) {
      g.fillStyle = '#fff';
      g.fillRect(-3 + (Math.floor(t / 750) % 7), -14 - rise, 1, 1);
    }
  }

  function flyingLid(g, t, lid) {
    const a = t - st.burstAt;
    const L = st.lid;
    g.save();
    g.globalAlpha = clamp01(1 - a / T.lid);
    g.translate(st.cx + L.vx * a, st.cy - 20 + L.vy * a + 0.5 * GRAVITY * 2 * a * a);
    g.rotate(L.spin * a);
    g.drawImage(lid, -16, -6);
    g.restore();
  }

  const COIN = ['#ffe88c', '#e2aa3a', '#925e1c'];

  function particles(g, t) {
    const rc = RAR[st.r].color;
    for (const p of st.particles) {
      const x = Math.round(st.cx + p.x);
      const y = Math.round(st.cy + p.y);
      const age = t - p.born;
      if (p.kind === 'coin') {
        const phase = Math.floor(age / 80) % 3;
        g.fillStyle = COIN[phase];
        g.fillRect(x, y, phase === 1 ? 1 : 2, 2);
      } else if (p.kind === 'star') {
        g.fillStyle = age < 500 ? '#fff' : rc;
        g.fillRect(x - 1, y, 3, 1);
        g.fillRect(x, y - 1, 1, 3);
      } else if (p.kind === 'chip') {
        g.fillStyle = 'rgb(' + (st.gift ? art().GIFT[1] : art().CHEST[st.r][1]).join(',') + ')';
        g.fillRect(x, y, 1, 1);
      } else if (p.kind === 'dust') {
        g.fillStyle = 'rgba(190,180,170,' + clamp01(1 - age / p.life).toFixed(2) + ')';
        g.fillRect(x, y, 1, 1);
      } else {
        g.fillStyle = Math.floor(age / 60) % 2 ? '#fff' : rc;
        g.fillRect(x, y, 1, 1);
      }
    }
  }

  // `open` stays a getter on the published object: Object.assign would copy
  // its value once, and the page would read false during every reveal.
  Object.defineProperty(pure, 'open', { get: () => !!st, enumerable: true });
  return Object.assign(pure, {
    play,
    skip,
    // What tests and benchmarks read: the phase, clicks, cards and the loop.
    peek() {
      return {
        phase: st ? st.phase : 'hidden',
        hits: st ? st.hits : 0,
        need: st ? st.need : 0,
        cards: st ? st.cards.length : 0,
        gen,
        frames,
        looping: raf !== 0,
        flights: flights.length,
        drawMs: drawn.frames ? drawn.ms / drawn.frames : 0,
      };
    },
  });
});

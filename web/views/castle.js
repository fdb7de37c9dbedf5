// The Castle panel (troops and building cards), the tier track and the tier
// box under it.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  const A = root.CMApp || need('../app.js');
  const { F, esc, attr, ic, fmt, pct, bar, tierName } = A;
  const CFG = F.CFG;
  const LAST = CFG.tiers.length - 1;

  // Building effects: short (HTML with icons) and long (text), by level.
  const EFFECTS = {
    market: [(l) => '+' + 10 * l + '%' + ic('gold'), (l) => '+' + 10 * l + '% gold per key'],
    barracks: [(l, s) => ic('troops') + F.slots(s), (l, s) => F.slots(s) + ' troop slots'],
    wall: [(l) => '+' + 8 * l + '%' + ic('power'), (l) => '+' + 8 * l + '% power (troops and hero)'],
    forge: [
      (l) => '+' + 5 * l + '%' + ic('power'),
      (l) => '+' + 5 * l + '% power (troops and hero)' + (l >= 1 ? ' · reforges hero gear' : ' · level 1 lets you reforge hero gear'),
    ],
    tower: [() => '→' + ic('archer'), () => 'unlocks Archers'],
    stable: [() => '→' + ic('knight'), () => 'unlocks Knights'],
    siege: [() => '→' + ic('catapult'), () => 'unlocks Catapults'],
    chapel: [() => '→' + ic('paladin'), () => 'unlocks Paladins'],
  };

  const dis = (on) => (on ? '' : ' disabled');
  const sum = (o) => Object.values(o || {}).reduce((a, b) => a + b, 0);
  const wounded = (s) => s.wounded.reduce((n, g) => n + sum(g.troops), 0);

  // ---------------------------------------------------------------------------
  // Tier track and tier box
  // ---------------------------------------------------------------------------

  function trackCells(s) {
    return CFG.tiers.map((t, i) => {
      const building = !!s.build && s.build.tier === i;
      const cls = ['cell'];
      if (i < s.tier || (i === s.tier && !s.build)) cls.push('done');
      if (i === s.tier) cls.push('cur');
      if (building) cls.push('building');
      const cost = t.cost ? ' · ' + fmt(t.cost) + ' gold · ' + t.days + ' build days' : '';
      return { cls: cls.join(' '), title: t.name + cost + ' · buildings up to level ' + t.cap };
    });
  }

  const newKeepFame = (s) => (s.fame || 0) + 1 + Math.floor(s.wave.bossesWon / 10);

  function tierBoxHTML(s) {
    const today = s.today.raw;
    const dayMin = CFG.activeDayMin;
    if (s.build) {
      const need = CFG.tiers[s.build.tier].days;
      return (
        '<div class="row"' + attr('title', dayMin + ' keys and clicks in a day make a build day') + '>' + ic('days') +
        bar(s.build.days / need) + '<span>' + s.build.days + '/' + need + '</span></div>' +
        '<div class="row"' + attr('title', 'Keys and clicks today') + '>' + bar(today / dayMin) +
        '<span>' + (today >= dayMin ? 'today done' : 'today ' + fmt(today) + '/' + dayMin) + '</span></div>'
      );
    }
    if (s.tier >= LAST) {
      return (
        '<button type="button" class="wide" data-prestige' +
        attr('title', 'Start over with a new keep. Relics, decorations, map and fame stay.') + '>' + ic('crown') +
        ' New keep · ★' + (s.fame || 0) + ' → ★' + newKeepFame(s) + '</button>'
      );
    }
    const next = CFG.tiers[s.tier + 1];
    const sections = next.sections || 1;
    const laid = s.site ? s.site.laid : 0;
    const marks = sections > 1 ? ' ' + '▮'.repeat(laid) + '▯'.repeat(sections - laid) : '';
    const title = sections > 1 ? attr('title', 'Built in ' + sections + ' sections; the ' + next.days + ' build days start after the last') : '';
    return (
      '<button type="button" class="wide tier" data-tier data-hint="tier"' + title + dis(F.canStartTier(s)) + '>▲ ' +
      esc(tierName(s.tier + 1)) + marks + ' · ' + ic('gold') + fmt(F.sectionCost(s)) + ' · ' + ic('days') + next.days + '</button>'
    );
  }

  // ---------------------------------------------------------------------------
  // Troops
  // ---------------------------------------------------------------------------

  function unitsHeadHTML(s) {
    const count = F.troopCount(s);
    const slots = F.slots(s);
    const hurt = wounded(s);
    const power = F.power(s);
    const hero = power > 0 ? F.heroPower(s) / power : 0;
    const note = s.tier <= CFG.levyTier ? 'empty slots fill slowly with free militia' : 'fallen troops are not replaced on their own';
    return (
      '<div class="head">' + ic('troops') + '<span' + (count < slots ? ' class="low"' : '') + '>' + count + '/' + slots + '</span>' +
      (hurt > 0 ? '<span' + attr('title', 'Wounded, back soon') + '>' + hurt + ic('heal') + '</span>' : '') +
      ' · ' + ic('power') + fmt(power) +
      '<span' + attr('title', 'Your champion carries this share of your power') + '>' + ic('hero') + pct(hero) + '</span>' +
      '<button type="button" data-fill data-hint="fill"' +
      attr('title', 'Fill free slots with the best troops you can afford, then replace the weakest if gold is plentiful') +
      '>fill</button><span class="note">' + note + '</span></div>'
    );
  }

  function unitHTML(s, u, full) {
    const price = F.unitCost(s, u);
    const weak = CFG.units.find((w) => (s.troops[w.id] || 0) > 0 && w.power < u.power);
    const room = !full || !!weak;
    const btn = (n) => {
      const title = full ? (weak ? 'Slots full: replaces a ' + weak.name : 'Slots full and nothing weaker to replace') : 'Train ' + n;
      return '<button type="button" data-train="' + u.id + '|' + n + '"' + attr('title', title) + dis(room && s.gold >= price * n) +
        '>+' + n + (n === 1 ? ic('gold') + fmt(price) : '') + '</button>';
    };
    return (
      '<div class="unit"' + attr('title', u.name + ' · power ' + u.power + ' each') + '>' + ic(u.id) +
      '<span class="nm">' + esc(u.name) + ' <b>' + (s.troops[u.id] || 0) + '</b></span>' + ic('power') + u.power + btn(1) + btn(10) + '</div>'
    );
  }

  function lockedUnitHTML(s, u) {
    let needs = '';
    if (u.needs && s.buildings[u.needs].lvl === 0) needs += ic(u.needs) + esc(CFG.buildings[u.needs].name);
    if (s.buildings.barracks.lvl < u.barracks) needs += ' ' + ic('barracks') + u.barracks;
    return (
      '<div class="unit locked"' + attr('title', u.name + ' · locked') + '>' + ic(u.id) + '<span class="nm">' + esc(u.name) + '</span>' +
      ic('lock') + needs + '</div>'
    );
  }

  function unitsHTML(s) {
    const full = F.troopCount(s) >= F.slots(s);
    let out = unitsHeadHTML(s);
    let lockedShown = false;
    for (const u of CFG.units) {
      if (F.unitUnlocked(s, u)) out += unitHTML(s, u, full);
      else if (!lockedShown && !(s.troops[u.id] > 0)) {
        out += lockedUnitHTML(s, u);
        lockedShown = true;
      }
    }
    return out;
  }

  // ---------------------------------------------------------------------------
  // Building cards
  // ---------------------------------------------------------------------------

  function gainHTML(s, id, cost) {
    const free = F.slots(s) - F.troopCount(s);
    if (id === 'barracks' && free > 0) {
      return '<div class="gain"' + attr('title', 'Troop slots still free: more slots add nothing yet') + '>' + ic('troops') + free + ' free</div>';
    }
    const g = F.buildGain(s, id);
    if (!(g >= 1)) return '';
    const days = cost / g < 1 ? 'under a day' : 'about ' + Math.round(cost / g) + ' days';
    const why = id === 'market' ? '' : ' (more power, more loot, fewer raids lost)';
    return (
      '<div class="gain"' + attr('title', 'Next level: +' + fmt(g) + ' gold per day, pays for itself in ' + days + why) + '>▲ +' +
      fmt(g) + ic('gold') + '/day</div>'
    );
  }

  function levelHTML(s, def, lvl) {
    if (def.once) return '';
    const cap = F.cap(s);
    if (lvl <= cap) return '<span class="lv">' + lvl + '/' + cap + '</span>';
    const over = lvl - cap;
    return '<span class="lv over"' + attr('title', 'Limit ' + cap + ' in ' + tierName(s.tier) + ', ' + over + ' above it') + '>' +
      cap + '+' + over + '</span>';
  }

  function cardHTML(s, id) {
    const def = CFG.buildings[id];
    const b = s.buildings[id];
    const [short, long] = EFFECTS[id] || [() => '', () => ''];
    const head = '<div class="top">' + ic(id) + '<span class="nm">' + esc(def.name) + '</span>' + levelHTML(s, def, b.lvl) + '</div>';
    const open = (cls, body) =>
      '<div class="bcard' + (cls ? ' ' + cls : '') + '"' + attr('title', def.name + ' · ' + long(b.lvl, s)) + '>' + head + body + '</div>';
    if (def.once && !F.onceOpen(s, id)) {
      return open('locked', '<div class="body">' + ic('lock') + esc(tierName(def.tier)) + '</div>');
    }
    if (b.cond > 0) {
      const whole = b.repairMax != null ? b.repairMax : b.repair;
      return open('dmg', '<div class="body">' + ic('damaged') + (b.cond >= 2 ? 'ruin' : 'damaged') + '</div>' +
        bar(whole > 0 ? 1 - b.repair / whole : 1, 'thin', fmt(Math.ceil(b.repair)) + ' keys left to repair'));
    }
    const body = '<div class="body">' + (!def.once && b.lvl === 0 ? '–' : short(b.lvl, s)) + '</div>';
    if (def.once && b.lvl >= 1) return open('', body + '<button type="button" disabled>✓</button>');
    const cost = F.buildingCost(s, id).gold;
    const over = !def.once && b.lvl >= F.cap(s);
    const btn = '<button type="button" data-build="' + id + '" data-hint="build:' + id + '"' + (over ? ' class="over"' +
      attr('title', 'Above the ' + tierName(s.tier) + ' limit: each further level costs double') : '') + dis(F.canBuild(s, id)) +
      '>▲ ' + ic('gold') + fmt(cost) + '</button>';
    return open('', body + btn + (def.once ? '' : gainHTML(s, id, cost)));
  }

  const cardsHTML = (s) => Object.keys(CFG.buildings).map((id) => cardHTML(s, id)).join('');

  // ---------------------------------------------------------------------------
  // The page
  // ---------------------------------------------------------------------------

  // The tier previews: one picture of all eight (tools/tier-previews.js draws
  // it), each cell showing its own part. Reduced, it is smoothed, so the small
  // preview keeps its detail as shading; enlarged, its pixels stay crisp.
  const THUMB_W = 140;

  function sharpen(cells) {
    const d = root.devicePixelRatio || 1;
    for (const el of cells) el.classList.toggle('crisp', el.clientWidth * d >= THUMB_W);
  }

  function buildTrack() {
    const el = A.$('track');
    if (!el) return;
    el.innerHTML = CFG.tiers.map((t, i) => '<div class="cell" data-cell="' + i + '"><i class="thumb" style="background-position:' +
      (100 * i) / LAST + '% 0"></i><span>' + esc(tierName(i)) + '</span></div>').join('');
    const thumbs = [...el.querySelectorAll('.thumb')];
    if (root.ResizeObserver) new root.ResizeObserver(() => sharpen(thumbs)).observe(el);
    else sharpen(thumbs);
  }

  // The tier track and the tier box belong to the stage: they are drawn
  // whenever the big window shows, whichever tab is open.
  function progress() {
    if (A.small()) return;
    const s = A.s;
    const cells = A.$('track') ? A.$('track').children : [];
    trackCells(s).forEach((c, i) => {
      const el = cells[i];
      if (!el) return;
      if (el.className !== c.cls) el.className = c.cls;
      if (el.title !== c.title) el.title = c.title;
    });
    A.setHTML(A.$('tierBox'), tierBoxHTML(A.dayView(s)));
  }

  function castle() {
    const s = A.s;
    A.setHTML(A.$('units'), unitsHTML(s));
    A.setHTML(A.$('cards'), cardsHTML(s));
  }

  if (!need) {
    A.views.buildTrack = buildTrack;
    A.views.panels.castle = castle;
    A.views.panels.progress = progress;
  }
  return { EFFECTS, trackCells, tierBoxHTML, unitsHTML, cardsHTML, cardHTML, newKeepFame };
});

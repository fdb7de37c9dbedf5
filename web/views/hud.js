// The head-up display: gold, troops and power pills, the wave row, the next
// goal and daily task buttons and the state chips.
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

  // Daily tasks: text with <n>, and the tab and hint the button leads to.
  const TASKS = {
    train: ['Train <n> troops', 'castle|units'],
    build: ['Build a level of any building', 'castle|'],
    shop: ['Buy a chest from the merchant', 'relics|buy'],
    deco: ['Place a different decoration in your castle', 'relics|'],
    chests: ['Open <n> chests', 'castle|'],
    waves: ['Win <n> waves', 'castle|'],
    fire: ['<n> minutes of Forge Fire (fast typing)', 'castle|'],
    scout: ['Move the mouse <n> m (scouting)', 'map|'],
  };
  const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

  const unitName = (id) => (CFG.units.find((u) => u.id === id) || { name: id }).name;
  const buildingName = (id) => (CFG.buildings[id] || { name: id }).name;

  function pillsHTML(s, held) {
    const p = F.preview(s);
    const heroShare = p.K > 0 ? p.hero / p.K : 0;
    return {
      gold: ic('gold') + fmt(Math.max(0, s.gold - (held || 0))),
      troops: ic('troops') + fmt(p.troops) + '/' + fmt(p.slots),
      power: ic('power') + fmt(p.K),
      powerTitle: 'Power · hero ' + pct(heroShare) + ' · ' + pct(F.edge(s)) + ' of what this keep can field · loot ×' +
        F.lootMult(s).toFixed(1),
    };
  }

  function waveHTML(s) {
    const p = F.preview(s);
    const kingLeads = p.boss && p.frost;
    const icon = kingLeads ? 'frost' : p.boss ? 'boss' : 'enemy';
    let label = 'Wave ' + p.wave;
    let right;
    let fill = 0;
    let odds;
    if (p.armistice) {
      right = ic('repair') + 'repair first';
      odds = '<span class="odds"' + attr('title', 'Armistice: no waves until something is repaired') + '></span>';
    } else {
      if (p.boss) label += kingLeads ? ' · Frost King' : ' · Boss';
      right = '<span' + attr('title', 'Keys and clicks until the wave arrives') + '>in ' + fmt(p.left) + '</span>';
      fill = 1 - p.left / p.every;
      const cls = p.p >= 0.8 ? 'good' : p.p >= 0.5 ? 'mid' : 'bad';
      odds = '<span class="odds ' + cls + '"' + attr('title', 'Chance to win · enemy ~' + fmt(p.W) + ' vs your ' + fmt(p.K)) + '>' +
        pct(p.p) + '</span>';
    }
    const nextBoss = p.wave + p.bossIn;
    const prize = p.boss
      ? '<span class="prize"' + attr('title', 'Win this boss for ten times the loot and a chest') + '>→' + ic('chest') + '</span>'
      : '<span class="prize"' + attr('title', 'Boss at wave ' + nextBoss + ' · win for ten times the loot and a chest') + '>' +
        '<span class="full">· </span>' + ic(s.wave.frost ? 'frost' : 'boss') + '<span class="full">' + nextBoss + ' → </span>' +
        ic('chest') + '</span>';
    return {
      boss: p.boss,
      html: ic(icon) + '<div class="top"><span class="lbl">' + esc(label) + ' ' + prize + '</span><span class="cnt">' + right +
        '</span></div>' + bar(fill) + odds,
    };
  }

  const todayText = (s) =>
    s.today.raw >= CFG.activeDayMin ? 'today done' : 'today ' + fmt(s.today.raw) + '/' + CFG.activeDayMin + ' keys + clicks';

  // The step of the next goal: its icon, its number and its text.
  function stepParts(s, st, tierReward) {
    const money = ' · ' + fmt(st.have) + '/' + fmt(st.need) + ' gold';
    if (st.kind === 'build') {
      const lvl = st.target != null ? ' level ' + st.lvl + ' of ' + st.target : '';
      return { icon: ic(st.id), num: fmt(st.have) + '/' + fmt(st.need), text: buildingName(st.id) + lvl + money };
    }
    if (st.kind === 'tier') {
      const parts = st.parts > 1 ? '<small>' + st.part + '/' + st.parts + '</small>' : '';
      const section = st.parts > 1 ? ' section ' + st.part + ' of ' + st.parts : '';
      return {
        icon: ic(tierReward ? 'gold' : 'tower') + parts,
        num: fmt(st.have) + '/' + fmt(st.need),
        text: tierName(st.tier) + section + money,
      };
    }
    if (st.kind === 'days') {
      return {
        icon: ic('days'),
        num: st.have + '/' + st.need,
        text: tierName(st.tier) + ' · build day ' + st.have + '/' + st.need + ' · ' + todayText(s),
      };
    }
    return { icon: ic('repair'), num: pct(st.need > 0 ? st.have / st.need : 1), text: 'repair ' + buildingName(st.id) + ' · typing repairs' };
  }

  function goalHTML(s) {
    const g = F.nextGoal(s);
    if (!g) return null;
    const st = g.step;
    const tierReward = g.reward === 'tier';
    const parts = stepParts(s, st, tierReward);
    const rewardName = tierReward ? tierName(st.tier) : unitName(g.reward);
    const share = st.kind === 'days' ? s.today.raw / CFG.activeDayMin : st.need > 0 ? Math.min(1, st.have / st.need) : 1;
    const hint = st.kind === 'build' ? 'build:' + st.id : st.kind === 'tier' ? 'tier' : '';
    return {
      ready: st.kind !== 'days' && st.have >= st.need,
      title: 'Next: ' + rewardName + ' ← ' + parts.text,
      goal: 'castle|' + hint,
      html: '<span class="sil">' + ic(tierReward ? 'tower' : g.reward) + '</span>' + (tierReward ? '' : '←') + parts.icon +
        bar(share) + '<b>' + parts.num + '</b>',
    };
  }

  function taskHTML(s) {
    const t = s.today.task;
    if (!t || !Object.prototype.hasOwnProperty.call(TASKS, t.id)) return null;
    const [shape, goal] = TASKS[t.id];
    const text = shape.replace('<n>', t.need);
    const have = F.taskHave(s);
    const week = s.week.tasks;
    const weekDone = week >= CFG.taskWeek;
    const title = 'Today: ' + text + ' · ' + (t.done ? 'done ✓' : have + '/' + t.need + ' · reward ' + fmt(F.taskGold(s)) + ' gold') +
      ' · this week ' + week + '/' + CFG.taskWeek + (weekDone ? ' ✓' : ' for a royal chest');
    return {
      done: t.done,
      title,
      goal,
      html: '<span class="box">' + (t.done ? '✓' : '') + '</span>' + ic(A.TASK_ICONS[t.id] || 'star') +
        '<span class="txt">' + esc(text) + '</span><b>' + (t.done ? week + '/7' : have + '/' + t.need) + '</b>',
    };
  }

  const dayMonth = (ms) => {
    const d = new Date(ms);
    return d.getDate() + ' ' + MONTHS[d.getMonth()];
  };

  function chipsHTML(s, now) {
    const p = F.preview(s);
    const chip = (cls, title, html) => '<span class="chip' + (cls ? ' ' + cls : '') + '"' + attr('title', title) + '>' + html + '</span>';
    let out = '';
    if (p.flow) out += chip('hot', 'Forge Fire: fast typing, ×1.5 gold', ic('fire') + '×1.5');
    if (s.rested > 0) out += chip('', 'Rested: next actions count double', ic('rested') + fmt(s.rested));
    const gap = p.slots - p.troops;
    if (gap > 0 && s.tier > CFG.levyTier) {
      out += chip('warn', gap + ' troop slots empty: fallen troops are not replaced on their own', ic('troops') + '−' + gap);
    }
    if (p.damaged.length) out += chip('warn', 'Damaged buildings, typing repairs them', ic('damaged') + p.damaged.length);
    const sea = F.season(now);
    if (sea) {
      const kingNext = !!s.wave.frost;
      const king = !sea.king ? 'Frost King comes on 21 Dec'
        : kingNext ? 'Frost King: he leads the next boss wave · win for the Frost Crown' : 'Frost King beaten ✓';
      out += chip('frost', 'Midwinter until ' + dayMonth(sea.end - 86400000) + ' · a gift each day you play · ' + king +
        ' · Midwinter pieces in Collection', ic('frost') + (kingNext ? ic('boss') : ''));
    }
    return out;
  }

  // Writes a button's content, title, data value and classes, or hides it.
  function button(el, v, flag) {
    if (!el) return;
    A.setHidden(el, !v);
    if (!v) return;
    A.setHTML(el, v.html);
    if (el.title !== v.title) el.title = v.title;
    if (el.dataset.goal !== v.goal) el.dataset.goal = v.goal;
    el.classList.toggle(flag, !!v[flag]);
  }

  function hudRes() {
    A.setHTML(A.$('pGold'), pillsHTML(A.s, A.held).gold);
  }

  const BOSS_PULSE_MS = 6000; // the six beats of the boss pulse in app.css
  let bossSince = null;

  function hud() {
    const s = A.s;
    const $ = A.$;
    const pills = pillsHTML(s, A.held);
    A.setHTML($('pGold'), pills.gold);
    A.setHTML($('pTroops'), pills.troops);
    A.setHTML($('pPower'), pills.power);
    if ($('pPower').title !== pills.powerTitle) $('pPower').title = pills.powerTitle;
    const w = waveHTML(s);
    A.setHTML($('wave'), w.html);
    $('wave').classList.toggle('boss', w.boss);
    // The boss's icon is made anew with the row's numbers: its pulse is kept
    // to the first seconds of the boss wave, or it would never end.
    if (!w.boss) bossSince = null;
    else if (bossSince === null) bossSince = A.now();
    $('wave').classList.toggle('fresh', w.boss && A.now() - bossSince < BOSS_PULSE_MS);
    // Yesterday's day and task show as today's until the first input.
    const day = A.dayView(s);
    button($('goal'), goalHTML(day), 'ready');
    button($('task'), taskHTML(day), 'done');
    A.setHTML($('chips'), chipsHTML(s, A.now()));
  }

  if (!need) {
    A.views.hud = hud;
    A.hudRes = hudRes;
  }
  return { TASKS, pillsHTML, waveHTML, goalHTML, taskHTML, chipsHTML };
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, json, JUNE } = require('../support');

// 32-bit FNV-1a over UTF-16 code units, written out here to check the draw.
function fnv(text) {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h;
}

const CREATED = 1781092800000; // a fixed founding time, the same in every zone

// A state whose day key and founding time are fixed, with yesterday's task `prev`.
function taskState(key, prev, curios = {}) {
  const s = fresh(JUNE, 3);
  s.created = CREATED;
  s.today.key = key;
  s.curios = Object.assign({}, curios);
  s.days = prev ? [Object.assign({}, s.today, { key: key - 1, task: { id: prev, need: 1, done: true } })] : [];
  delete s.today.task;
  return s;
}

// The first day key from `from` on whose hash points at draw entry `index`.
function keyFor(index, from = 20260601) {
  for (let k = from; ; k++) if (fnv(k + '|' + CREATED) % 10 === index) return k;
}

test('the task hash for a fixed day and founding time', () => {
  // published FNV-1a vectors
  assert.deepEqual([fnv(''), fnv('a'), fnv('foobar')], [0x811c9dc5, 0xe40c292c, 0xbf9cf968]);
  assert.equal(fnv('20260610|1781092800000'), 192819386);
  const s = taskState(20260610, null, { 'b-blue': 1, 'p-dog': 1 });
  F.pickTask(s);
  assert.deepEqual(s.today.task, { id: 'build', need: 1, done: false }); // entry 192819386 mod 10 = 6
  const t = taskState(20260610, 'build');
  F.pickTask(t);
  assert.equal(t.today.task.id, 'waves', 'the next entry after yesterday\'s kind');
  assert.deepEqual(F.TASK_DRAW, ['train', 'build', 'shop', 'deco', 'chests', 'train', 'build', 'waves', 'fire', 'scout']);
});

test('the same day key, founding time and previous task give the same task, without a draw', () => {
  for (const key of [20260610, 20261224, 20270101]) {
    for (const prev of [null, 'train', 'build', 'fire']) {
      const a = taskState(key, prev);
      const b = taskState(key, prev);
      b.rng = 12345;
      b.gold = 999;
      const rngA = a.rng;
      F.pickTask(a);
      F.pickTask(b);
      assert.deepEqual(a.today.task, b.today.task, `${key} ${prev}`);
      assert.equal(a.rng, rngA, 'the generator is untouched');
    }
  }
});

test('a deco task needs two different decorations owned', () => {
  const key = keyFor(3);
  const rows = [
    [{}, 'chests'],
    [{ 'b-blue': 5 }, 'chests'],
    [{ 'b-blue': 1, 'p-dog': 1 }, 'deco'],
  ];
  for (const [curios, id] of rows) {
    const s = taskState(key, null, curios);
    F.pickTask(s);
    assert.equal(s.today.task.id, id, JSON.stringify(curios));
  }
});

test("yesterday's kind is skipped even when the hash points at it", () => {
  for (let index = 0; index < 10; index++) {
    const key = keyFor(index);
    const kind = F.TASK_DRAW[index];
    const s = taskState(key, kind, { 'b-blue': 1, 'p-dog': 1 });
    F.pickTask(s);
    assert.notEqual(s.today.task.id, kind);
    const next = F.TASK_DRAW.slice(index + 1).concat(F.TASK_DRAW.slice(0, index)).find((k) => k !== kind);
    assert.equal(s.today.task.id, next, `entry ${index}`);
  }
});

test('task needs and their minimums', () => {
  const s = fresh(JUNE);
  const need = (id) => F.TASKS[id].need(s);
  assert.equal(need('train'), 3, 'at least 3 troops');
  assert.equal(need('waves'), Math.max(3, Math.round((0.4 * 15000) / 1500)));
  assert.equal(need('scout'), 12, '0.4 × 30 m with no played day');
  assert.deepEqual([need('build'), need('shop'), need('deco'), need('chests'), need('fire')], [1, 1, 1, 3, 5]);
  s.days = [Object.assign(F.newDay(JUNE - 86400000), { raw: 100, meters: 5, eff: 10 })];
  assert.equal(need('scout'), 10, 'at least 10 metres');
  assert.equal(need('waves'), 3, 'at least 3 waves');
  s.buildings.barracks.lvl = 20;
  assert.equal(need('train'), Math.round(0.05 * (10 + 5 * 20)));
});

test('taskGold and taskHave', () => {
  const s = fresh(JUNE);
  assert.equal(F.taskGold(s), 1500);
  s.tier = 2;
  assert.equal(F.taskGold(s), 4500);
  s.today.task = { id: 'fire', need: 5, done: false };
  s.today.fire = 7.9;
  assert.equal(F.taskHave(s), 5);
  s.today.fire = 4.99;
  assert.equal(F.taskHave(s), 4);
  s.today.task = { id: 'scout', need: 20, done: false };
  s.today.meters = 19.9;
  assert.equal(F.taskHave(s), 19);
  delete s.today.task;
  assert.equal(F.taskHave(s), 0);
});

test('a task is rewarded once', () => {
  const s = fresh(JUNE);
  s.today.task = { id: 'chests', need: 3, done: false };
  s.today.chests = 2;
  assert.deepEqual(F.checkTask(s), []);
  s.today.chests = 3;
  assert.deepEqual(F.checkTask(s), [{ type: 'task', id: 'chests', gold: 1500, week: 1 }]);
  assert.equal(s.today.task.done, true);
  assert.equal(s.gold, 1500);
  s.today.chests = 9;
  const before = json(s);
  assert.deepEqual(F.checkTask(s), []);
  assert.equal(json(s), before);
});

test('the fifth task of a week brings the Royal chest after the task event; the sixth none', () => {
  const rows = [[3, false], [4, true], [5, false], [6, false]];
  for (const [done, chest] of rows) {
    const s = fresh(JUNE);
    s.week.tasks = done;
    s.today.task = { id: 'build', need: 1, done: false };
    s.today.builds = 1;
    const queued = s.chest.queue.length;
    const ev = F.checkTask(s, []);
    assert.equal(ev[0].type, 'task');
    assert.equal(ev[0].week, done + 1);
    if (chest) {
      assert.deepEqual(ev[1], { type: 'chestGot', r: 3, why: 'week' });
      assert.deepEqual(s.chest.queue[queued], { r: 3, why: 'week', g: 1, lv: 0.75 });
    }
    assert.equal(ev.length, chest ? 2 : 1, `after ${done}`);
    assert.equal(s.chest.queue.length, queued + (chest ? 1 : 0));
  }
});

test('the input step checks the task after the day and before achievements', () => {
  const s = fresh(JUNE);
  s.today.task = { id: 'scout', need: 10, done: false };
  s.week.tasks = 4;
  const ev = F.input(s, { meters: 10 }, JUNE + 1000);
  const types = ev.map((e) => e.type);
  const t = types.indexOf('task');
  assert.ok(t >= 0);
  assert.equal(types[t + 1], 'chestGot');
  assert.ok(types.slice(0, t).every((x) => x !== 'ach'));
  assert.equal(s.week.tasks, 5);
});

test('a new day draws a new task; a new week starts the count over', () => {
  const s = fresh(JUNE);
  s.week.tasks = 3;
  const monday = new Date(2026, 5, 15, 9, 0).getTime();
  F.input(s, {}, monday);
  assert.equal(s.week.tasks, 0);
  assert.ok(s.today.task && s.today.task.done === false);
  assert.notEqual(s.today.task.id, s.days[s.days.length - 1].task.id);
});

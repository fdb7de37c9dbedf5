// What the dungeon over the castle shows of a run under way and of the last
// run, and the texts of its toggle and info box.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { T0, fresh } = require('../support');
const X = require('../../web/assets/js/expedition.js');
const S = require('../../web/exp-scene.js');

function running(place = 'barrow') {
  const s = fresh();
  X.ensure(s);
  s.exp.cleared.pass = 1;
  const ids = X.members(s).map((m) => m.id);
  assert.ok(X.start(s, place, place.startsWith('r-') ? ids : ids.slice(0, 5), T0));
  return s;
}

test('a run under way: the room, the progress through its segment, the decided rooms, the focus and the party', () => {
  const s = running();
  const run = s.exp.run;
  const seg = X.segDur(run);
  const cases = [
    // elapsed, step, segP
    [0, 0, 0],
    [0.5 * seg, 0, 0.5],
    [2.25 * seg, 2, 0.25],
    [run.dur + 1000, 4, 1000 / seg],
    [-5000, 0, 0],
  ];
  for (const [elapsed, step, segP] of cases) {
    const v = S.dungeonView(s, T0 + elapsed);
    assert.equal(v.step, step, 'step at ' + elapsed);
    assert.ok(Math.abs(v.segP - segP) < 1e-9, 'segP at ' + elapsed);
  }
  run.result[0] = true;
  run.result[1] = true;
  run.typed[2] = 1e9;
  const v = S.dungeonView(s, T0 + 2.5 * seg);
  assert.deepEqual([v.place, v.running, v.reached, v.focus, v.lost, v.n], ['barrow', true, 2, 1, false, 5]);
  assert.deepEqual(v.results, [true, true, null, null, null]);
  assert.notEqual(v.results, run.result, 'a copy, not the run\'s own list');
  assert.deepEqual(v.party.map((m) => m.cls), run.party.map((id) => X.member(s, id).cls));
  assert.ok(v.party.every((m) => ['tank', 'heal', 'dps'].includes(m.role)));
});

test('the last run: won rooms, the lost one, and the party of those who gained and still exist', () => {
  const s = running();
  const [a, b] = s.exp.run.party.filter((id) => id !== 'hero');
  s.exp.run = null;
  const cases = [
    // won, cleared, step, results, reached
    [true, 5, 4, [true, true, true, true, true], 5],
    [false, 2, 2, [true, true, false, null, null], 2],
    [false, 0, 0, [false, null, null, null, null], 0],
  ];
  for (const [won, cleared, step, results, reached] of cases) {
    s.exp.last = { place: 'mine', won, cleared, n: 5, at: T0, xp: { [a]: { xp: 9 }, gone: { xp: 9 }, [b]: { xp: 3 } }, loot: [], spells: [] };
    const v = S.dungeonView(s, T0 + 1);
    assert.deepEqual([v.place, v.running, v.step, v.segP, v.reached, v.lost, v.focus], ['mine', false, step, 1, reached, !won, 0]);
    assert.deepEqual(v.results, results);
    assert.equal(v.party.length, 2, 'the member no longer in the company is left out');
  }
  s.exp.last = null;
  assert.equal(S.dungeonView(s, T0), null);
});

test('the toggle and the info box follow the scene choice and the run', () => {
  const s = running();
  const lost = { place: 'barrow', won: false, cleared: 3, n: 5, at: T0, xp: {}, loot: [], spells: [] };
  const cases = [
    // name, scene, run kept, last run, toggle text, info
    ['run, fortress', 'fortress', true, null, 'Mossy Barrow 0/5', ''],
    ['run, nothing chosen', undefined, true, null, 'Mossy Barrow 0/5', ''],
    ['run, dungeon', 'dungeon', true, null, 'Fortress', '9:59'],
    ['lost, dungeon', 'dungeon', false, lost, 'Fortress', '✗ 3/5'],
    ['won, dungeon', 'dungeon', false, Object.assign({}, lost, { won: true, cleared: 5 }), 'Fortress', '✓'],
    ['lost, fortress', 'fortress', false, lost, null, ''],
    ['nothing, dungeon', 'dungeon', false, null, null, ''],
  ];
  const run = s.exp.run;
  for (const [name, scene, keep, last, text, info] of cases) {
    s.exp.run = keep ? run : null;
    s.exp.last = last;
    const st = S.switchState(s, { x: { scene } }, T0 + 61500);
    assert.equal(st.toggle ? st.toggle.text : null, text, name);
    assert.equal(st.info, info, name);
    assert.equal(st.shown, text === 'Fortress', name);
    if (st.toggle) assert.equal(st.toggle.icon, st.shown ? 'tower' : 'lair', name);
  }
});

test('the toggle flips between dungeon and fortress, from any stored value', () => {
  for (const [from, to] of [[undefined, 'dungeon'], ['dungeon', 'fortress'], ['fortress', 'dungeon'], ['junk', 'dungeon']]) {
    const ui = { x: { scene: from } };
    S.flip(ui);
    assert.equal(ui.x.scene, to);
  }
  const bare = {};
  S.flip(bare);
  assert.equal(bare.x.scene, 'dungeon');
});

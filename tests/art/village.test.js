'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Art, part, L4 } = require('./support.js');

const V = part('village');

test('graves: one per doubling of the fallen, twelve from 2048 on', () => {
  const cases = [[0, 0], [-4, 0], [1, 1], [2, 2], [3, 2], [4, 3], [7, 3], [8, 4], [2047, 11], [2048, 12], [1e9, 12]];
  for (const [fallen, want] of cases) assert.equal(Art.graves({ fallen }), want, `fallen ${fallen}`);
});

test('graves stand in rows of four inside the graveyard', () => {
  const g = L4.grave;
  const spots = V.graves(g, 12);
  assert.equal(spots.length, 12);
  for (const [x, y] of spots) assert.ok(x > g.x && x < g.x + g.w && y > g.y && y < g.y + g.d, `${x},${y}`);
  assert.equal(new Set(spots.map(String)).size, 12);
});

test('the graveyard fence leaves a gap at the second post of its east side', () => {
  const g = L4.grave;
  const posts = V.graveFence(g).map(String);
  assert.ok(!posts.includes(String([g.x + g.w, g.y + 1])));
  assert.ok(posts.includes(String([g.x + g.w, g.y + 2])));
  assert.ok(posts.includes(String([g.x, g.y + 1])));
  assert.equal(new Set(posts).size, posts.length, 'no post twice');
});

test('market stalls and traders by level', () => {
  const cases = [
    // [level, look, stalls, traders]
    [1, 0, 0, 1], [3, 0, 0, 1], [4, 1, 2, 2], [5, 1, 2, 2], [6, 1, 3, 2], [8, 1, 3, 2],
    [9, 2, 4, 3], [15, 2, 4, 3], [16, 3, 6, 5], [90, 3, 6, 5],
  ];
  for (const [lvl, look, stalls, traders] of cases) {
    assert.equal(Art.look(lvl), look, `look of ${lvl}`);
    assert.equal(V.stallCount(lvl), stalls, `stalls at ${lvl}`);
    assert.equal(V.traderCount(lvl), traders, `traders at ${lvl}`);
  }
});

test('outworks grow with the wall and vanish at level 0 and as a ruin', () => {
  const cases = [
    [undefined, false, false, false], [{ lvl: 0, cond: 0 }, false, false, false],
    [{ lvl: 3, cond: 0 }, false, false, false], [{ lvl: 4, cond: 1 }, true, false, false],
    [{ lvl: 9, cond: 0 }, true, true, false], [{ lvl: 16, cond: 0 }, true, true, true],
    [{ lvl: 16, cond: 2 }, false, false, false],
  ];
  for (const [wall, stakes, guards, towers] of cases) {
    assert.deepEqual(V.outworks(wall), { stakes, guards, towers }, JSON.stringify(wall));
  }
});

test('a building at level 0 is not drawn even when damaged; a ruin whatever its level', () => {
  assert.equal(V.buildingState({ lvl: 0, cond: 1 }), null);
  assert.equal(V.buildingState(undefined), null);
  assert.deepEqual(V.buildingState({ lvl: 1, cond: 2 }), { ruin: true });
  assert.deepEqual(V.buildingState({ lvl: 9, cond: 1 }), { ruin: false, look: 2, lvl: 9, damaged: true });
});

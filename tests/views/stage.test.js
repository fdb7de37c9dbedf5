'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const A = require('../../web/app.js');
const stage = require('../../web/views/stage.js');

const battle = (text) => ({ won: true, boss: false, frost: false, before: {}, icon: 'enemy', text, cls: '', long: false, fallen: 0 });

function reset() {
  A.anims.length = 0;
  stage.anim = null;
  stage.animToasted = false;
}

// Steps the stage at the given times (ms) and notes, after each, the battle
// playing and whether its toast has shown.
function play(times) {
  return times.map((t) => {
    stage.stepBattle(t);
    return [stage.anim && stage.anim.text, stage.animToasted];
  });
}

test('battles play one at a time in arrival order, 3 s each, their toast from 85 %', () => {
  reset();
  A.anims.push(battle('first'), battle('second'));
  const seen = play([0, 1000, 2549, 2550, 2999, 3000, 3100, 5649, 5650, 6100]);
  assert.deepEqual(seen, [
    ['first', false], ['first', false], ['first', false], ['first', true], ['first', true],
    [null, true], ['second', false], ['second', false], ['second', true], [null, true],
  ]);
});

test('a battle whose 85–100 % stretch no step reached shows its toast as it ends', () => {
  reset();
  A.anims.push(battle('skipped'));
  const seen = play([0, 2500, 3200]);
  assert.deepEqual(seen, [['skipped', false], ['skipped', false], [null, true]]);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mulberry, randomState, assertPlain, randomOp } = require('../support/random.js');

test('random player operations and inputs never throw and keep the state sound', () => {
  const R = mulberry(20261215);
  for (let run = 0; run < 120; run++) {
    const s = randomState(R);
    const clock = { now: s.lastInput };
    let forged = 0;
    for (let step = 0; step < 60; step++) {
      const [name, op] = randomOp(s, R, clock);
      const bagBefore = s.hero.bag.length;
      let got;
      try {
        got = op();
      } catch (e) {
        assert.fail(`run ${run} step ${step} ${name} threw ${e.stack}`);
      }
      if (name === 'forgeLegend' && got) forged += 1;
      const where = `run ${run} step ${step} ${name}`;
      assertPlain(s, 'state');
      assert.ok(s.gold >= 0, `${where}: gold ${s.gold}`);
      assert.ok(s.hero.bag.length <= 17 + Math.max(0, forged - 1), `${where}: bag ${s.hero.bag.length}`);
      if (name !== 'forgeLegend' && bagBefore >= 16) assert.ok(s.hero.bag.length <= bagBefore, `${where}: a find grew a full bag`);
      assert.ok(s.chest.queue.every((c) => c.r >= 0 && c.r <= 3 && Number.isFinite(c.g)), where);
    }
  }
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { F, fresh, near, rngWhere, rngRun, drawsBetween, upcoming, JUNE } = require('../support');

const ALL = F.RELICS.map((r) => r.id);

test('relic effects with all 24 relics', () => {
  const s = fresh(JUNE);
  s.relics = ALL.slice();
  const rows = [
    ['gold', 0.15], ['loot', 0.25], ['power', 0.16], ['build', 0.18], ['luck', 0.25],
    ['chest', 0.35], ['scout', 0.35], ['rush', 0.2], ['train', 0.13], ['nothing', 0],
  ];
  for (const [key, sum] of rows) assert.ok(near(F.relicFx(s, key), sum), key);
  assert.equal(F.relicFx(fresh(JUNE), 'gold'), 0);
  assert.ok(near(F.goldPerKey(s), 1.15));
});

// A state whose next number decides nothing by chance (no 1/300 hit).
function noLuck(relicSince) {
  const s = fresh(JUNE);
  s.relicSince = relicSince;
  s.rng = rngWhere((x) => x > 0.5);
  return s;
}

test('the relic guarantee once relicSince has reached 900', () => {
  const rows = [
    // [relicSince before, metres, relic?]
    [898, 10, false], // reaches 899
    [899, 10, true], // reaches 900
    [899.5, 5, true], // reaches exactly 900.0: the count has reached 900
    [899.25, 5, false], // 899.75: no whole number crossed beyond 899
    [950, 10, true],
  ];
  for (const [since, m, relic] of rows) {
    const s = noLuck(since);
    const before = s.rng;
    const ev = [];
    F.scout(s, m, ev);
    const got = ev.filter((e) => e.type === 'relic');
    assert.equal(got.length, relic ? 1 : 0, `from ${since} by ${m} m`);
    if (relic) {
      assert.equal(got[0].why, 'scout');
      assert.equal(s.relicSince, 0);
      assert.equal(s.relics.length, 1);
      assert.deepEqual(s.today.relics, s.relics);
      assert.equal(drawsBetween(before, s.rng), 2, 'the crossing draw and the pick');
    }
  }
});

test('a draw is made for every whole number crossed', () => {
  const s = noLuck(0);
  s.rng = rngRun(25, (x) => x >= 1 / 300);
  const before = s.rng;
  F.scout(s, 40, []); // 4 trips, no tile
  assert.equal(drawsBetween(before, s.rng), 4);
});

test('a scouting hit below 1/300 gives a relic', () => {
  const s = fresh(JUNE);
  s.relicSince = 10;
  s.rng = rngWhere((x) => x < 1 / 300);
  const ev = [];
  F.scout(s, 10, ev);
  assert.equal(ev.filter((e) => e.type === 'relic').length, 1);
});

test('relics from chests and ruins reset the scouting count', () => {
  for (const why of ['chest', 'ruins']) {
    const s = noLuck(899);
    const ev = [];
    F.giveRelic(s, ev, why);
    assert.equal(s.relicSince, 0);
    assert.equal(ev[0].why, why);
    s.rng = rngWhere((x) => x > 0.5);
    const ev2 = [];
    F.scout(s, 10, ev2);
    assert.equal(ev2.length, 0, `no guarantee after a ${why} relic`);
  }
});

// A generator state under which a Royal chest's relic draw hits (< 0.7): it
// comes after the four gold rolls of two draws each.
function royalRelicHit() {
  for (let r = 1; ; r++) {
    const probe = { rng: r };
    for (let i = 0; i < 8; i++) F.rand(probe);
    if (F.rand(probe) < 0.7) return r;
  }
}

test('a Royal chest relic resets the scouting count', () => {
  const s = noLuck(899);
  s.chest.queue = [{ r: 3, why: 'boss', g: 1, lv: 1 }];
  s.rng = royalRelicHit();
  const res = F.openChest(s, 0);
  assert.ok(res.items.some((x) => x.k === 'relic'));
  assert.equal(s.relicSince, 0);
});

test('with all relics owned, relics turn into gold', () => {
  const s = noLuck(899);
  s.relics = ALL.slice();
  s.tier = 1;
  const ev = [];
  F.scout(s, 10, ev);
  assert.deepEqual(ev, [{ type: 'dupe', gold: Math.round(1000 * 1.15 * 2) }]);
  assert.equal(s.gold, 2300);
  assert.equal(s.relics.length, 24);
  assert.equal(s.relicSince, 0);

  const t = fresh(JUNE);
  t.relics = ALL.slice();
  t.map.tiles[0] = 'ruins';
  const ev2 = [];
  t.rng = rngRun(5, (x) => x >= 1 / 300);
  F.scout(t, 50, ev2);
  assert.deepEqual(ev2, [{ type: 'dupe', gold: 1150 }, { type: 'tile', tile: 'ruins', index: 0 }]);
});

test('giveRelic picks among the missing relics in table order', () => {
  const s = fresh(JUNE);
  s.relics = ALL.filter((id) => id !== 'keystone' && id !== 'first-key');
  const x = upcoming(s, 1)[0];
  const ev = [];
  F.giveRelic(s, ev, 'scout');
  assert.equal(ev[0].id, x < 0.5 ? 'keystone' : 'first-key');
  assert.equal(ev[0].name, x < 0.5 ? 'Keystone' : 'The First Key');
});

test('with all relics owned a chest relic hit yields a gold item and no event', () => {
  const s = fresh(JUNE);
  s.relics = ALL.slice();
  s.chest.queue = [{ r: 3, why: 'boss', g: 1, lv: 1 }];
  s.rng = royalRelicHit();
  const res = F.openChest(s, 0);
  const golds = res.items.filter((x) => x.k === 'gold');
  assert.equal(golds.length, 5, 'four rolls and the relic');
  assert.deepEqual(golds[4], { k: 'gold', n: 1150 });
  assert.equal(res.items.some((x) => x.k === 'relic'), false);
  assert.equal(s.relics.length, 24);
  assert.equal(s.gold, golds.reduce((a, x) => a + x.n, 0));
});

// The chest reveal's pure parts: clicks needed, card order and timing, card
// texts, crack paths and chest sprites.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const R = require('../../web/reveal.js');

const h = { esc: (t) => String(t).replace(/</g, '&lt;'), fmt: (n) => String(Math.floor(n)), ic: (n) => '[' + n + ']' };

test('clicks needed grow by one per further chest up to ten, a third with reduced motion', () => {
  const cases = [
    [0, 1, false, 5], [1, 1, false, 8], [2, 1, false, 12], [3, 1, false, 18], [3, 1, true, 6],
    [3, 4, false, 21], [3, 4, true, 7], [3, 11, false, 28], [3, 40, false, 28], [3, 40, true, 10],
    [9, 1, false, 5], [2, undefined, false, 12],
  ];
  for (const [r, count, calm, want] of cases) assert.equal(R.need(r, count, calm), want, JSON.stringify([r, count, calm]));
});

test('cards come in order of kind, equal kinds in their own order', () => {
  const items = [
    { k: 'more', n: 2 }, { k: 'deco', id: 'a' }, { k: 'part' }, { k: 'gear', id: 'g' },
    { k: 'relic' }, { k: 'gold', n: 5, jackpot: 5 }, { k: 'gold', n: 1 }, { k: 'repair' }, { k: 'deco', id: 'b' },
  ];
  const kinds = R.order(items).map((it) => it.k + (it.jackpot ? '!' : '') + (it.id || ''));
  assert.deepEqual(kinds, ['repair', 'gold', 'gold!', 'relic', 'gearg', 'part', 'decoa', 'decob', 'more']);
});

test('cards pause before finds, longer for rarer new pieces; calm timing is short', () => {
  const items = [{ k: 'gold', n: 1 }, { k: 'gold', n: 9, jackpot: 5 }, { k: 'gear', r: 3, scrap: 40 }, { k: 'gear', r: 3 }, { k: 'deco', r: 2, dupe: true }, { k: 'deco', r: 2 }];
  assert.deepEqual(R.schedule(items, false), {
    times: [240, 920, 1180, 2340, 3020, 4020],
    finish: 4520,
  });
  assert.deepEqual(R.schedule(items, true).times, [240, 430, 520, 710, 900, 1090]);
  assert.deepEqual(R.schedule([], false), { times: [], finish: 500 });
});

test('card texts for every kind', () => {
  const cases = [
    [{ k: 'gold', n: 1200 }, { icon: 'gold', head: '+0', label: 'gold', count: 1200, big: false }],
    [{ k: 'gold', n: 9, jackpot: 5 }, { head: '+0', count: 9, big: true, stamp: '×5' }],
    [{ k: 'repair', ids: ['wall', 'gate'] }, { icon: 'repair', head: '[wall][gate]', label: 'repaired' }],
    [{ k: 'relic', name: 'Horn' }, { icon: 'relic', head: 'Horn', label: 'new relic' }],
    [{ k: 'more', n: 6, fresh: 4 }, { icon: 'chest', head: '+6', label: '4 new · more pieces' }],
    [{ k: 'more', n: 2, fresh: 0 }, { label: 'more pieces' }],
    [{ k: 'deco', name: 'Fox', icon: 'p-fox', r: 1, n: 3, dupe: true }, { icon: 'p-fox', label: 'uncommon · ×3', big: false }],
    [{ k: 'deco', name: 'Fox', icon: 'p-fox', r: 2, n: 1, shown: true }, { label: 'rare · placed', big: true, stamp: 'new!' }],
    [{ k: 'deco', name: 'Fox', icon: 'p-fox', r: 1, n: 1 }, { label: 'uncommon · new', big: false }],
    [{ k: 'deco', name: 'Crown', r: 4, n: 1, done: true }, { big: true, stamp: 'set!' }],
    [{ k: 'gear', name: 'Iron Helm', icon: 'g-helm', r: 1, p: 40, scrap: 12 }, { label: 'uncommon · scrapped +12', big: false }],
    [{ k: 'gear', name: 'Wolfguard Helm', icon: 'g-helm', r: 3, p: 1234, up: true }, { label: 'epic · ▲ 1234', big: true, stamp: 'epic!' }],
    [{ k: 'part', name: 'Shard', icon: 'l-first-crown', r: 4, have: 1, need: 3, legName: 'Crown of the First Keep, Old' }, { label: '1/3 · Crown of the First Keep', stamp: 'legendary part!' }],
    [{ k: 'part', name: 'Shard', r: 4, have: 3, need: 3, legName: 'Crown' }, { stamp: 'complete!' }],
    [{ k: 'relic', name: '<img>' }, { head: '&lt;img>' }],
  ];
  for (const [it, want] of cases) {
    const got = R.card(it, h, 1);
    for (const key of Object.keys(want)) assert.deepEqual(got[key], want[key], JSON.stringify(it) + ' ' + key);
  }
  assert.equal(R.card({ k: 'gold', n: 9, jackpot: 5 }, h, 3).stamp, '×5 ×3');
});

test('crack paths stay on the chest and are the same for the same seed', () => {
  for (const seed of [1, 12345, 0x7fffffff]) {
    for (let r = 0; r <= 3; r++) {
      const paths = R.cracks(seed, r);
      assert.equal(paths.length, 9);
      assert.deepEqual(paths, R.cracks(seed, r));
      paths.forEach((p, i) => {
        assert.ok(p.length >= 1 && p.length <= 8 + r);
        if (i % 3 === 0) assert.deepEqual(p[0], [p[0][0] === -5 ? -5 : 1, -10]);
        for (const [x, y] of p) assert.ok(x >= -14 && x <= 13 && y >= -27 && y <= -3, `${x},${y}`);
      });
    }
  }
});

test('chest sprites: outlined body and lid, a gift its own colours, pinned by CRC', () => {
  const pins = [];
  for (const [r, gift] of [[0, false], [1, false], [2, false], [3, false], [0, true]]) {
    const { body, lid } = R.sprites(r, gift);
    assert.deepEqual([body.w, body.h, lid.w, lid.h], [32, 16, 32, 13]);
    assert.deepEqual(Array.from(body.data.subarray(0, 4)), [0, 0, 0, 0], 'corner outside the outline');
    assert.deepEqual(Array.from(body.data.subarray(4, 8)), [34, 28, 40, 255], 'outline along the top');
    pins.push(zlib.crc32(Buffer.from(body.data.buffer)) ^ zlib.crc32(Buffer.from(lid.data.buffer)));
  }
  assert.equal(new Set(pins).size, 5, 'every rarity and the gift look different');
  assert.equal(R.sprites(2, false), R.sprites(2, false), 'built once and cached');
});

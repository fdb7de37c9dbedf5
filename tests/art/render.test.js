'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Art, fresh, crcOf, same, withoutChance } = require('./support.js');

// Small views covering each tier family, phase and winter; their pixels are pinned.
const PINNED = [
  ['palisade by day', { tier: 0, phase: 'day', frame: 0 }, 4133616686],
  ['motte at dusk', { tier: 1, phase: 'dusk', frame: 7 }, 189998251],
  ['stone keep on a winter night', { tier: 2, phase: 'night', winter: true, frame: 3 }, 3836355240],
  ['fortress with a ruined wall and relics', { tier: 3, phase: 'day', buildings: { wall: { lvl: 5, cond: 2 } }, relics: ['gold', 'luck'], frame: 11 }, 974107800],
  ['citadel preview', { tier: 7, phase: 'day', thumb: true }, 2760875725],
  ['ring wall with a site and full piles', { tier: 4, phase: 'day', site: { laid: 1, of: 3 }, stock: 4, frame: 2 }, 1131714509],
];

test('small views are pinned by a checksum of their pixels', () => {
  for (const [name, view, want] of PINNED) assert.equal(crcOf(fresh(view)), want, name);
});

test('rendering uses neither Math.random nor the clock', (t) => {
  withoutChance(t, () => {
    for (const [name, view, want] of PINNED) assert.equal(crcOf(fresh(view)), want, name);
  });
});

test('frames that change only the frame number never rebuild the unmoving layer', () => {
  const view = { tier: 5, phase: 'dusk', relics: ['gold'], stock: 2, buildings: { wall: { lvl: 9, cond: 1 } } };
  fresh(view);
  const before = Art.builds();
  for (let f = 1; f <= 30; f++) Art.render(Object.assign({}, view, { frame: f, troops: f, chests: [f % 4], blood: f / 30 }));
  assert.equal(Art.builds(), before);
});

test('what the unmoving layer shows rebuilds it', () => {
  const base = { tier: 3, phase: 'day', relics: ['gold'], buildings: { wall: { lvl: 5, cond: 0 } } };
  const changes = [
    { phase: 'dusk' }, { tier: 4 }, { winter: true }, { build: true }, { site: { laid: 1, of: 4 } }, { stock: 1 },
    { relics: ['gold', 'gold'] }, { flow: true }, { buildings: { wall: { lvl: 5, cond: 1 } } }, { sets: ['midwinter'] },
    { deco: { roof: 'r-blue' } }, { fallen: 1 }, { thumb: true },
  ];
  for (const change of changes) {
    fresh(base);
    const n = Art.builds();
    Art.render(Object.assign({}, base, change));
    assert.equal(Art.builds(), n + 1, JSON.stringify(change));
  }
});

test('eight previews each replace the cache; the next full picture rebuilds once', () => {
  const full = { tier: 2, phase: 'day' };
  fresh(full);
  const n = Art.builds();
  for (let tier = 0; tier < 8; tier++) Art.render({ tier, phase: 'day', thumb: true });
  Art.render(full);
  Art.render(Object.assign({ frame: 1 }, full));
  assert.equal(Art.builds(), n + 9);
});

test('the same view and frame give the same bytes, cached or built afresh', () => {
  const view = { tier: 6, phase: 'night', winter: true, relics: ['rush', 'all'], frame: 42 };
  const a = fresh(view);
  const b = Art.render(view);
  const c = fresh(view);
  assert.ok(same(a, b) && same(b, c));
});

test('missing tier and frame count as 0', () => {
  assert.ok(same(fresh({ phase: 'day' }), fresh({ tier: 0, frame: 0, phase: 'day' })));
});

test('unknown decorations, buildings and relic keys draw as empty slots', () => {
  const odd = {
    tier: 5, phase: 'day', relics: ['nonsense'], buildings: { dragonlair: { lvl: 3, cond: 0 } },
    deco: { roof: 'r-nonsense', banner: 'zzz', yard: '??', gate: 'g-none', pet: 'p-none', clearing: 'x' },
  };
  assert.doesNotThrow(() => fresh(odd));
  const plain = { tier: 5, phase: 'day' };
  assert.ok(same(fresh(Object.assign({}, plain, { deco: { roof: 'r-nonsense' } })), fresh(plain)));
});

test('a red roof decoration and an empty roof slot give the same picture', () => {
  const view = { tier: 4, phase: 'day' };
  assert.ok(same(fresh(Object.assign({ deco: { roof: 'r-red' } }, view)), fresh(view)));
  assert.ok(!same(fresh(Object.assign({ deco: { roof: 'r-gold' } }, view)), fresh(view)));
});

test('relics beyond the wall spots are not shown', () => {
  const many = (n) => ({ tier: 2, phase: 'day', relics: Array(n).fill('gold') });
  assert.ok(same(fresh(many(200)), fresh(many(300))));
  assert.ok(!same(fresh(many(1)), fresh(many(0))));
});

test('previews show no forest, banners or material piles', () => {
  const preview = { tier: 3, phase: 'day', thumb: true };
  const extra = { relics: ['gold', 'power'], stock: 4 };
  assert.ok(same(fresh(preview), fresh(Object.assign({}, preview, extra))));
  // The forest stands outside the cut-out's castle square only in the full view.
  const fir = Art.PALETTES.day.pn1;
  const pic = fresh(preview);
  for (let i = 0; i < pic.data.length; i += 4) {
    assert.ok(!(pic.data[i] === fir[0] && pic.data[i + 1] === fir[1] && pic.data[i + 2] === fir[2]), 'no fir pixel');
  }
});

test('a ruined wall drops rubble with fire and smoke; a damaged wall only smokes', () => {
  for (const tier of [0, 3, 5]) {
    for (const [cond, rubble, bigFires] of [[0, 0, 0], [1, 0, 0], [2, tier >= 4 ? 2 : 1, tier >= 4 ? 2 : 1]]) {
      Art.clearCache();
      Art.render({ tier, phase: 'day', buildings: { wall: { lvl: 5, cond } } });
      const rec = Art.recorded();
      const where = `tier ${tier}, condition ${cond}`;
      assert.equal(rec.rubble.length, rubble, where);
      assert.equal(rec.fires.filter((f) => f[3]).length, bigFires, where);
      assert.equal(rec.smokes.length, cond === 0 ? 0 : cond === 1 ? 1 : rubble, where);
    }
  }
});

test('a ruin keeps relic banners away from the breach', () => {
  const view = (cond) => ({ tier: 2, phase: 'day', relics: Array(40).fill('power'), buildings: { wall: { lvl: 5, cond } } });
  const red = Art.PALETTES.day.r2;
  const count = (pic, x0, x1) => {
    let n = 0;
    for (let y = 0; y < Art.H; y++) {
      for (let x = x0; x < x1; x++) {
        const i = (y * Art.W + x) * 4;
        if (pic.data[i] === red[0] && pic.data[i + 1] === red[1] && pic.data[i + 2] === red[2]) n++;
      }
    }
    return n;
  };
  // Screen columns well inside the breach of the front wall.
  const s = Art.sketch({ tier: 2 });
  const x0 = Math.ceil(s.sx(36, 54));
  const x1 = Math.floor(s.sx(41, 54));
  assert.ok(count(fresh(view(0)), x0, x1) > 0);
  assert.equal(count(fresh(view(2)), x0, x1), 0);
});

test('a minute of steady typing rebuilds the unmoving layer at most three times', () => {
  const { typingRebuilds, midGame } = require('../../bench/typing.js');
  const T = new Date(2026, 5, 10, 10, 0).getTime();
  assert.ok(typingRebuilds(midGame(T), T, 60, 5) <= 3);
});

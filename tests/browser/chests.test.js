// Opening chests in the page: open one or all, the reveal's cards and clicks,
// held gold landing in the display, the overlay's chest modes, one save.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const F = require('../../web/assets/js/fortress.js');
const { pages, pause, START, envelope } = require('./page.js');

const openPage = pages(test);
const CHEST_NAMES = require('../../web/reveal.js').RAR.map((x) => x.name);

// A mid-game castle with chests waiting, in the given order of rarities.
function withChests(rarities, why = 'found') {
  const s = F.create(11, START - 86400000);
  s.tier = 3;
  s.gold = 1000;
  s.chest.queue = rarities.map((r) => ({ r, why, g: 20, lv: 30 }));
  return s;
}

async function open(state, config = {}) {
  const extra = { ui: { tab: 'castle', intro: true, ...(config.ui || {}) } };
  const page = await openPage({ load: envelope(state, [], extra), followMode: true, ...config }, { viewport: { width: 1100, height: 700 } });
  await pause(page);
  await page.clock.runFor(50);
  return page;
}

const peek = (page) => page.evaluate(() => CMReveal.peek());
const saves = (page) => page.evaluate(() => window.__host.saves.length);

async function knockOpen(page) {
  await page.clock.runFor(500);
  const { need } = await peek(page);
  for (let i = 0; i < need; i++) {
    await page.mouse.click(550, 300);
    await page.clock.runFor(20);
  }
  return need;
}

test('open all of seven chests: one reveal with the batch cards, the clicks of a batch, one save', async () => {
  const state = withChests([0, 1, 3, 2, 0, 1, 0]);
  // The same openings in node, to know what the page must show.
  const copy = JSON.parse(JSON.stringify(state));
  const results = [];
  while (copy.chest.queue.length) results.push(F.openChest(copy, 0));
  const items = results.flatMap((r) => r.items);
  const kept = items.filter((it) => it.k === 'gear' && it.scrap == null).length;
  const gearCards = Math.min(3, kept);
  const fresh = items.filter((it) => it.k === 'deco' && !it.dupe).length;
  const decoCards = Math.min(fresh, 4 - Math.min(2, gearCards));
  const hidden = items.filter((it) => it.k === 'deco').length + kept - gearCards - decoCards;

  const page = await open(state);
  const before = await saves(page);
  await page.evaluate(() => CMApp.openChests(true));
  assert.equal(await saves(page), before + 1, 'saved once on opening');
  assert.equal(await page.evaluate(() => CMApp.s.chest.queue.length), 0);
  assert.equal(await page.locator('#reveal .rv-title').textContent(), '7 × Royal chest');
  assert.equal(await knockOpen(page), 18 + 6);
  await page.clock.runFor(9000);
  assert.equal((await peek(page)).phase, 'done');
  const cards = await page.evaluate(() => [...document.querySelectorAll('#reveal .card')].map((c) => c.className.match(/k-(\w+)/)[1]));
  assert.equal(cards.filter((k) => k === 'gear').length, gearCards);
  assert.equal(cards.filter((k) => k === 'deco').length, decoCards);
  assert.equal(cards.filter((k) => k === 'gold').length, 1, 'all gold in one card');
  if (hidden > 0) assert.equal(await page.locator('#reveal .card.k-more b').textContent(), '+' + hidden);
  const logged = await page.evaluate(() => CMApp.log.map((e) => e.text));
  assert.equal(logged.filter((t) => /^Royal chest ×7 \+/.test(t)).length, 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('held gold shows in the display only once the loot has landed', async () => {
  const page = await open(withChests([2]));
  const goldBefore = await page.evaluate(() => CMApp.s.gold);
  await page.evaluate(() => CMApp.openChests(false));
  const credited = await page.evaluate(() => CMApp.s.gold);
  assert.ok(credited > goldBefore, 'the rules credited the chest at once');
  await knockOpen(page);
  await page.clock.runFor(6000);
  const gold = await page.evaluate(() => CMReveal.peek().cards && document.querySelector('#reveal .card.k-gold b').textContent);
  assert.ok(gold && gold !== '+0', 'the gold card counted up');
  assert.equal(await page.evaluate(() => CMApp.held), credited - goldBefore, 'held until it lands');
  await page.keyboard.press('Escape');
  await page.clock.runFor(3000);
  assert.equal(await page.evaluate(() => CMApp.held), 0, 'landed');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('in the overlay a chest opens in the chest window, then the field or the strip comes back', async () => {
  const page = await open(withChests([1, 0]), { mode: 'overlay' });
  await page.clock.runFor(1500);
  const modes = () => page.evaluate(() => window.__host.calls.filter((c) => c[0] === 'mode').map((c) => c[1]));
  assert.deepEqual(await modes(), ['cta'], 'chests waiting: the field');
  await page.evaluate(() => CMApp.openChests(false));
  assert.deepEqual((await modes()).slice(1), ['chest']);
  await knockOpen(page);
  await page.clock.runFor(6000);
  await page.keyboard.press('Escape');
  await page.clock.runFor(3000);
  assert.deepEqual((await modes()).slice(2), ['cta'], 'one chest still waits');
  await page.evaluate(() => CMApp.openChests(false));
  await knockOpen(page);
  await page.clock.runFor(6000);
  await page.keyboard.press('Escape');
  await page.clock.runFor(3000);
  assert.deepEqual((await modes()).slice(3), ['chest', 'overlay']);
  assert.equal((await peek(page)).phase, 'hidden', 'nothing to fly in the overlay, yet the stage closes');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a merchant chest opened in the overlay finishes and lets the next chest open', async () => {
  const page = await open(withChests([1, 1], 'bought'), { mode: 'overlay' });
  await page.clock.runFor(1500);
  await page.evaluate(() => CMApp.openChests(false));
  await knockOpen(page);
  await page.clock.runFor(6000);
  await page.mouse.click(550, 80);
  await page.clock.runFor(1000);
  assert.equal((await peek(page)).phase, 'hidden');
  await page.evaluate(() => CMApp.openChests(false));
  assert.equal((await peek(page)).phase, 'drop', 'the next chest opens');
  await page.close();
});

test('the chip opens the best chest; in the overlay the chest field does', async () => {
  const page = await open(withChests([0, 2, 1]));
  assert.match(await page.getAttribute('#chip [data-chest]', 'title'), /^3 chests · click to open · next chest in \d+ active min$/);
  await page.click('#chip [data-chest]');
  assert.equal(await page.locator('#reveal .rv-title').textContent(), 'Golden chest');
  assert.deepEqual(
    await page.evaluate(() => CMApp.s.chest.queue.map((c) => c.r)),
    [0, 1],
    'the best chest was taken from the queue'
  );
  await page.close();

  const small = await open(withChests([1, 3]), { mode: 'overlay' });
  await small.clock.runFor(1500);
  assert.equal(await small.locator('#ctaField').isVisible(), true);
  assert.equal(await small.getAttribute('#ctaField .chx', 'class'), 'chx chx-3');
  await small.click('#ctaField');
  assert.equal(await small.locator('#reveal .rv-title').textContent(), 'Royal chest');
  assert.deepEqual(small.errors, []);
  await small.close();
});

test('with chest sounds on, a reveal plays through without errors', async () => {
  const page = await open(withChests([3]), { ui: { sound: true } });
  const errors = page.errors;
  await page.evaluate(() => CMApp.openChests(false));
  await knockOpen(page);
  await page.clock.runFor(8000);
  await page.keyboard.press('Enter');
  await page.clock.runFor(3000);
  assert.equal((await peek(page)).phase, 'hidden');
  assert.deepEqual(errors, []);
  await page.close();
});

// The page position of the middle of the scene's first chest click box.
async function chestInScene(page) {
  return page.evaluate(() => {
    const h = CMApp.sceneHits && CMApp.sceneHits[0];
    if (!h) return null;
    const r = document.getElementById('sceneCanvas').getBoundingClientRect();
    return { x: r.left + ((h.x + h.w / 2) / 192) * r.width, y: r.top + ((h.y + h.h / 2) / 120) * r.height, r: h.r };
  });
}

const modeCalls = (page) => page.evaluate(() => window.__host.calls.filter((c) => c[0] === 'mode').map((c) => c[1]));

test('a click on a chest in the scene opens it in the big window; a click beside it does nothing', async () => {
  const page = await open(withChests([0, 2]));
  await page.clock.runFor(1100);
  const at = await chestInScene(page);
  assert.ok(at, 'the scene shows the chest pile');
  const box = await page.locator('#sceneCanvas').boundingBox();
  await page.mouse.click(box.x + 4, box.y + box.height - 4);
  assert.equal((await peek(page)).phase, 'hidden', 'no chest there');
  assert.deepEqual(await modeCalls(page), [], 'the big window stays');
  await page.mouse.click(at.x, at.y);
  assert.equal((await peek(page)).phase, 'drop');
  assert.equal(await page.locator('#reveal .rv-title').textContent(), CHEST_NAMES[at.r]);
  assert.equal(await page.evaluate(() => CMApp.s.chest.queue.length), 1);
  assert.deepEqual(page.errors, []);
  await page.close();

  const small = await open(withChests([1]), { mode: 'overlay' });
  await small.clock.runFor(1500);
  const sbox = await small.locator('#sceneCanvas').boundingBox();
  await small.mouse.click(sbox.x + 4, sbox.y + sbox.height - 4);
  assert.equal((await modeCalls(small)).at(-1), 'full', 'in the overlay a click beside the chests asks for the big window');
  await small.close();
});

test('while a reveal is open: CMReveal.open, no chip, toasts wait, no second opening, the next chest keeps its held gold', async () => {
  const page = await open(withChests([1, 1, 0]));
  assert.equal(await page.evaluate(() => CMReveal.open), false);
  await page.evaluate(() => CMApp.openChests(false));
  assert.equal(await page.evaluate(() => CMReveal.open), true);
  await page.clock.runFor(1100);
  assert.equal(await page.locator('#chip').isVisible(), false, 'the chip hides during a reveal');
  await page.evaluate(() => CMApp.toasts.push({ icon: 'star', text: 'Task done!', cls: 'find' }));
  await page.clock.runFor(600);
  const toastShown = () => page.evaluate(() => !document.getElementById('toast').hidden && document.getElementById('toast').textContent);
  assert.notEqual(await toastShown(), 'Task done!', 'the toast waits for the reveal');
  const gen = (await peek(page)).gen;
  await page.evaluate(() => CMApp.openChests(false));
  assert.equal((await peek(page)).gen, gen, 'no second reveal');
  assert.equal(await page.evaluate(() => CMApp.s.chest.queue.length), 2, 'no chest used up');

  await knockOpen(page);
  await page.clock.runFor(6000);
  assert.equal((await peek(page)).phase, 'done');
  const creditedBefore = await page.evaluate(() => CMApp.s.gold);
  await page.keyboard.press('Enter'); // next
  await page.clock.runFor(3000);
  assert.equal((await peek(page)).gen, gen + 1, 'the next chest opened');
  const held = await page.evaluate(() => CMApp.held);
  const credited = await page.evaluate(() => CMApp.s.gold);
  assert.ok(credited > creditedBefore, 'the second chest brought gold');
  assert.equal(held, credited - creditedBefore, 'the first clean-up left the second chest held gold alone');
  await knockOpen(page);
  await page.clock.runFor(6000);
  await page.keyboard.press('Escape');
  await page.clock.runFor(3000);
  assert.equal(await page.evaluate(() => CMReveal.open), false);
  assert.equal(await page.locator('#chip').isVisible(), true);
  let seen = false;
  for (let i = 0; i < 40 && !seen; i++) {
    seen = (await toastShown()) === 'Task done!';
    await page.clock.runFor(500);
  }
  assert.ok(seen, 'the toast shows once the reveal has closed');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Rectangles of the chest stage, its cards, stamps and buttons, and the strip.
function stageBoxes(page) {
  return page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { l: r.left, t: r.top, r: r.right, b: r.bottom };
    };
    const all = (sel) => [...document.querySelectorAll(sel)].map(box);
    return {
      stage: box(document.getElementById('reveal')),
      wave: box(document.getElementById('wave')),
      scene: box(document.getElementById('scene')),
      cards: all('#reveal .card'),
      stamps: all('#reveal .card .stamp'),
      buttons: all('#reveal .rv-foot button'),
    };
  });
}

const inside = (a, o) => a.l >= o.l - 0.5 && a.t >= o.t - 0.5 && a.r <= o.r + 0.5 && a.b <= o.b + 0.5;
const overlap = (a, b) => a.l < b.r - 0.5 && b.l < a.r - 0.5 && a.t < b.b - 0.5 && b.t < a.b - 0.5;

test('over the overlay the chest stage is the 360 px above the strip; cards and buttons fit and never overlap', async () => {
  for (const [chests, all] of [[[3, 2, 1, 0, 1, 2, 0, 3, 1], true], [[3, 0, 0, 0], false]]) {
    const page = await openPage(
      { load: envelope(withChests(chests), [], { ui: { tab: 'castle', intro: true } }), followMode: true, mode: 'overlay' },
      { viewport: { width: 264, height: 582 } }
    );
    await pause(page);
    await page.clock.runFor(1500);
    await page.evaluate((all) => CMApp.openChests(all), all);
    assert.equal(await page.evaluate(() => document.body.className), 'overlay chest');
    await page.clock.runFor(500);
    const { need } = await peek(page);
    for (let i = 0; i < need; i++) {
      await page.mouse.click(132, 150);
      await page.clock.runFor(20);
    }
    await page.clock.runFor(12000);
    assert.equal((await peek(page)).phase, 'done');
    const b = await stageBoxes(page);
    const label = JSON.stringify(chests);
    assert.deepEqual(b.stage, { l: 0, t: 0, r: 264, b: 360 }, label);
    assert.ok(b.wave.t >= 360 && b.wave.b <= 582 && b.scene.t >= 360, 'the strip stays in view beneath ' + label);
    assert.ok(b.cards.length >= 3, label);
    assert.ok(b.buttons.length >= (all ? 1 : 2), label);
    for (const r of [...b.cards, ...b.stamps, ...b.buttons]) assert.ok(inside(r, b.stage), 'cut at the edge: ' + JSON.stringify(r) + ' ' + label);
    const solid = [...b.cards, ...b.buttons];
    for (let i = 0; i < solid.length; i++) {
      for (let j = i + 1; j < solid.length; j++) assert.ok(!overlap(solid[i], solid[j]), 'overlap ' + i + '/' + j + ' ' + label);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

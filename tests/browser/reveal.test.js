// The chest reveal stage in headless Chromium, on a fake clock: hits, cards,
// collecting and the loot's flight, with the page's own helpers.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pages, pause } = require('./page.js');

const openPage = pages(test);

async function open(motion = 'no-preference') {
  const page = await openPage({}, { viewport: { width: 960, height: 640 } });
  await page.emulateMedia({ reducedMotion: motion });
  await pause(page);
  return page;
}

const GOLDEN = {
  r: 2,
  items: [
    { k: 'deco', id: 'b-griffin', name: 'Griffin Banner', icon: 'star', slot: 'banner', r: 2, n: 1, dupe: false, shown: true },
    { k: 'gold', n: 5000 },
    { k: 'relic', id: 'r1', name: 'Horn of Dawn' },
  ],
};

// Starts a reveal; landings and endings are recorded on the page.
function play(page, res, opts = {}) {
  return page.evaluate(
    ([res, opts]) => {
      window.__landed = [];
      window.__done = [];
      const targets = { gold: document.getElementById('pGold') };
      CMReveal.play(res, {
        more: opts.more || 0,
        ic: CMApp.ic,
        fmt: CMApp.fmt,
        esc: CMApp.esc,
        sound: false,
        target: (k) => (opts.noTargets ? null : targets[k] || null),
        onLand: (k, n) => window.__landed.push([k, n]),
        onDone: (a) => window.__done.push(a),
      });
    },
    [res, opts]
  );
}

const peek = (page) => page.evaluate(() => CMReveal.peek());
const recorded = (page) => page.evaluate(() => ({ landed: window.__landed, done: window.__done }));

async function knock(page, times) {
  for (let i = 0; i < times; i++) {
    await page.mouse.click(480, 250);
    await page.clock.runFor(20);
  }
}

async function toDone(page) {
  await page.clock.runFor(500);
  await knock(page, (await peek(page)).need);
  await page.clock.runFor(6000);
  assert.equal((await peek(page)).phase, 'done');
}

test('clicks needed: rarity, batch size and reduced motion', async () => {
  const cases = [
    ['no-preference', { r: 3, count: 1 }, 18],
    ['reduce', { r: 3, count: 1 }, 6],
    ['no-preference', { r: 3, count: 4 }, 21],
    ['reduce', { r: 3, count: 4 }, 7],
    ['no-preference', { r: 3, count: 30 }, 28],
    ['reduce', { r: 3, count: 30 }, 10],
  ];
  for (const [motion, res, want] of cases) {
    const page = await open(motion);
    await play(page, { ...res, items: [{ k: 'gold', n: 10 }] });
    await page.clock.runFor(500);
    assert.equal((await peek(page)).need, want, JSON.stringify([motion, res]));
    await knock(page, want - 1);
    assert.equal((await peek(page)).phase, 'charge', 'one click short stays closed');
    await knock(page, 1);
    assert.equal((await peek(page)).phase, 'open');
    await page.close();
  }
});

test('Space held down counts one hit; a second press counts again', async () => {
  const page = await open();
  await play(page, GOLDEN);
  await page.clock.runFor(500);
  await page.keyboard.down(' ');
  await page.keyboard.down(' ');
  await page.keyboard.down(' ');
  await page.keyboard.up(' ');
  assert.equal((await peek(page)).hits, 1);
  await page.keyboard.press(' ');
  assert.equal((await peek(page)).hits, 2);
  await page.close();
});

test('the click that lands the last hit does not skip the cards', async () => {
  const page = await open();
  await play(page, GOLDEN);
  await page.clock.runFor(500);
  await knock(page, 12);
  const right = await peek(page);
  assert.equal(right.phase, 'open');
  assert.equal(right.cards, 0, 'no card dealt at once');
  await page.clock.runFor(900);
  assert.ok((await peek(page)).cards < 3, 'cards still come one by one');
  await page.clock.runFor(3000);
  assert.equal((await peek(page)).phase, 'done');
  assert.equal(await page.locator('#reveal .card').count(), 3);
  // a click in the open phase itself still skips
  await play(page, GOLDEN);
  await page.clock.runFor(500);
  await knock(page, 12);
  await page.mouse.click(480, 250);
  assert.equal((await peek(page)).phase, 'done');
  await page.close();
});

test('collect runs once however often the player clicks or presses Enter', async () => {
  const page = await open();
  await play(page, GOLDEN, { more: 2 });
  await toDone(page);
  await page.focus('#reveal [data-rv="next"]');
  await page.keyboard.press('Enter');
  await page.mouse.click(480, 100);
  await page.mouse.click(480, 100);
  await page.keyboard.press('Enter');
  await page.clock.runFor(3000);
  const { landed, done } = await recorded(page);
  assert.deepEqual(done, ['next'], 'Enter with chests waiting asks for the next one');
  assert.deepEqual(landed, [['gold', 5000]], 'one landing per card with a target');
  assert.equal((await peek(page)).phase, 'hidden');
  await page.close();
});

test('the skip button deals every card counted up, then collects', async () => {
  const page = await open();
  await play(page, GOLDEN);
  await page.clock.runFor(100);
  await page.click('#reveal .rv-skip');
  const gold = await page.locator('#reveal .card.k-gold b').textContent();
  assert.equal(gold, '+5.0k');
  await page.clock.runFor(3000);
  assert.deepEqual((await recorded(page)).done, ['close']);
  await page.close();
});

test('a reveal with nothing to fly closes when the fade ends', async () => {
  const page = await open();
  await play(page, { r: 1, why: 'bought', items: [{ k: 'deco', id: 'x', name: 'Fox', icon: 'star', r: 0, n: 1, shown: true }] }, { noTargets: true });
  await toDone(page);
  await page.mouse.click(480, 100);
  await page.clock.runFor(450);
  assert.equal((await peek(page)).phase, 'hidden');
  assert.deepEqual((await recorded(page)).done, ['close']);
  await page.close();
});

test('a newer reveal is not hidden by the collect of an older one', async () => {
  const page = await open();
  await play(page, GOLDEN);
  await toDone(page);
  await page.mouse.click(480, 100);
  await page.clock.runFor(100);
  await page.evaluate(() => {
    const firstDone = window.__done;
    CMReveal.play({ r: 0, items: [{ k: 'gold', n: 3 }] }, { onDone: (a) => firstDone.push('newer ' + a) });
  });
  await page.clock.runFor(3000);
  const seen = await peek(page);
  assert.equal(seen.phase, 'charge');
  assert.equal(await page.locator('#reveal').isVisible(), true);
  assert.deepEqual((await recorded(page)).done, [], 'the older reveal ends without a second onDone');
  await page.close();
});

test('the animation loop stops while nothing moves', async () => {
  const page = await open();
  await play(page, GOLDEN);
  await page.clock.runFor(3000);
  const waiting = await peek(page);
  assert.equal(waiting.phase, 'charge');
  assert.equal(waiting.looping, false, 'a chest waiting for its first click is still');
  await knock(page, 3);
  assert.equal((await peek(page)).looping, true, 'a hit moves it again');
  await page.clock.runFor(6000);
  const rested = await peek(page);
  assert.equal(rested.looping, false, 'still again once the knocked-off bits have fallen');
  await page.clock.runFor(2000);
  assert.equal((await peek(page)).frames, rested.frames, 'no frames while waiting for the next click');
  await knock(page, 9);
  await page.clock.runFor(12000);
  const done = await peek(page);
  assert.equal(done.phase, 'done');
  assert.equal(done.looping, false, 'stops after the stage has rested in done');
  await page.close();
});

test('names from the state render as text on the cards', async () => {
  const page = await open();
  await play(page, { r: 0, items: [{ k: 'relic', id: 'x', name: '<img src=x onerror="window.__pwned=1">' }] });
  await page.clock.runFor(100);
  await page.click('#reveal .rv-skip').catch(() => {});
  await play(page, { r: 0, items: [{ k: 'relic', id: 'x', name: '<img src=x onerror="window.__pwned=1">' }] });
  await page.keyboard.press('Escape');
  const seen = await page.evaluate(() => ({
    imgs: document.querySelectorAll('#reveal img').length,
    text: document.querySelector('#reveal .card b').textContent,
    pwned: !!window.__pwned,
  }));
  assert.deepEqual(seen, { imgs: 0, text: '<img src=x onerror="window.__pwned=1">', pwned: false });
  assert.deepEqual(page.errors, []);
  await page.close();
});

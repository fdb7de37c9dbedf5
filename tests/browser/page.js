// One page of the game in headless Chromium against the stand-in host, on a
// fake clock; shared by the browser tests.
'use strict';
const { serve } = require('./serve.js');
const { launch } = require('./browser.js');
const { hostDouble } = require('./host-double.js');

const START = new Date(2026, 2, 10, 9, 0).getTime();
const LOADED_MS = 25000;

const envelope = (state, log = [], extra = {}) => JSON.stringify({ state, log, extra });

// Starts the server and the browser before the file's tests and stops them
// after; `open(config, options)` gives a fresh page with `errors` collected.
function pages(test) {
  let server;
  let base;
  let browser;
  test.before(async () => {
    ({ server, base } = await serve());
    browser = await launch();
  });
  test.after(async () => {
    await browser.close();
    server.close();
  });
  return async function open(config = {}, options = {}) {
    const page = await browser.newPage(options);
    await page.clock.install({ time: START });
    await page.addInitScript(hostDouble(config));
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    await page.goto(base + '/app.html');
    // From here time moves only when a test runs the clock, however slow the
    // machine; loading gets a generous margin of page time first.
    await page.clock.pauseAt(START + LOADED_MS);
    await page.clock.runFor(50);
    page.errors = errors;
    return page;
  };
}

// Stops the page's clock, so only runFor moves time and animations are
// exact however slowly the machine runs. The clock jumps a few seconds ahead
// first, since it keeps running while this call travels.
async function pause(page) {
  const t = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(t + 5000);
}

module.exports = { START, envelope, pages, pause };

// One browser and page server per test file, started before its tests and
// closed after them, and pages of app.html on a fake clock against a stand-in host.
'use strict';
const test = require('node:test');
const { serve } = require('./serve.js');
const { launch } = require('./browser.js');
const { hostDouble } = require('./host-double.js');

const START = new Date(2026, 2, 10, 9, 0).getTime();

function session() {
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

  // A page of app.html on a fake clock, its uncaught errors in page.errors.
  async function open(config = {}) {
    const page = await browser.newPage();
    await page.clock.install({ time: START });
    await page.addInitScript(hostDouble(config));
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    await page.goto(base + '/app.html');
    await page.clock.runFor(50);
    page.errors = errors;
    return page;
  }

  return { open, START };
}

module.exports = { session, START };

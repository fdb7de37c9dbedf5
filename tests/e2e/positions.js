#!/usr/bin/env node
// Centres of page elements for the end-to-end clicks: the same page and save
// laid out in Chromium at the real window's size. Usage:
//   positions.js SAVE WIDTH HEIGHT SELECTOR... → one "x y" line per selector.
'use strict';
const fs = require('fs');
const { serve } = require('../browser/serve.js');
const { launch } = require('../browser/browser.js');
const { hostDouble } = require('../browser/host-double.js');

async function main() {
  const [file, width, height, ...selectors] = process.argv.slice(2);
  const { server, base } = await serve();
  const browser = await launch();
  try {
    const page = await browser.newPage({ viewport: { width: Number(width), height: Number(height) } });
    await page.addInitScript(hostDouble({ load: fs.readFileSync(file, 'utf8') }));
    await page.goto(base + '/app.html');
    await page.waitForFunction(() => window.__host.calls.some((c) => c[1] === 'shown'));
    for (const sel of selectors) {
      const box = await page.locator(sel).first().boundingBox();
      if (!box) throw new Error('no element for ' + sel);
      console.log(Math.round(box.x + box.width / 2) + ' ' + Math.round(box.y + box.height / 2));
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});

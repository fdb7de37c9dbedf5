'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const { parseArgs, renderView } = require('../../tools/render-scene.js');

// Width, height and raw RGBA rows of a PNG the tool wrote.
function readPng(buf) {
  const chunks = {};
  for (let at = 8; at < buf.length; ) {
    const len = buf.readUInt32BE(at);
    const type = buf.toString('ascii', at + 4, at + 8);
    chunks[type] = Buffer.concat([chunks[type] || Buffer.alloc(0), buf.subarray(at + 8, at + 8 + len)]);
    at += 12 + len;
  }
  return { w: chunks.IHDR.readUInt32BE(0), h: chunks.IHDR.readUInt32BE(4), raw: zlib.inflateSync(chunks.IDAT) };
}

test('command line: view fields from the flags, usage on anything else', () => {
  const o = parseArgs(['out.png', '--tier', '4', '--phase', 'dusk', '--winter', '--site', '1/3', '--stock', '2', '--relics', 'gold,luck', '--wall', 'ruin', '--scale', '3']);
  assert.equal(o.out, 'out.png');
  assert.equal(o.scale, 3);
  assert.deepEqual(o.view, {
    tier: 4, phase: 'dusk', frame: 0, winter: true, site: { laid: 1, of: 3 }, stock: 2, relics: ['gold', 'luck'],
    buildings: { wall: { lvl: 5, cond: 2 } },
  });
  for (const bad of [[], ['out.png', '--tier', 'x'], ['out.png', '--wall', 'gone'], ['out.png', '--colour']]) {
    assert.throws(() => parseArgs(bad), /usage/, JSON.stringify(bad));
  }
});

test('a picture enlarged by whole pixels repeats each scene pixel', () => {
  const one = readPng(renderView({ tier: 1, phase: 'day' }, 1));
  const two = readPng(renderView({ tier: 1, phase: 'day' }, 2));
  assert.deepEqual([one.w, one.h, two.w, two.h], [192, 120, 384, 240]);
  const px = (p, x, y) => p.raw.subarray(y * (p.w * 4 + 1) + 1 + x * 4, y * (p.w * 4 + 1) + 5 + x * 4).toString('hex');
  for (const [x, y] of [[0, 0], [95, 60], [191, 119]]) {
    assert.equal(px(two, 2 * x + 1, 2 * y + 1), px(one, x, y));
  }
});

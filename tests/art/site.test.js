'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { fresh } = require('./support.js');
const { sampleView } = require('../../tools/render-scene.js');

// Pixels that differ between two pictures.
function changed(a, b) {
  let n = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) n++;
  }
  return n;
}

// Every tier with a next one, in the full view and the preview, by day and
// in winter: laying the first of four sections shows, and three show more.
test('every section laid shows at every tier, in the full view and the preview', () => {
  for (const winter of [false, true]) {
    for (const thumb of [false, true]) {
      for (let tier = 0; tier <= 6; tier++) {
        const view = Object.assign(sampleView(tier, { phase: 'day', winter }), { thumb });
        const none = fresh(view);
        const one = changed(none, fresh(Object.assign({}, view, { site: { laid: 1, of: 4 } })));
        const three = changed(none, fresh(Object.assign({}, view, { site: { laid: 3, of: 4 } })));
        const where = `tier ${tier}${thumb ? ' preview' : ''}${winter ? ' winter' : ''}`;
        assert.ok(one >= 60, `${where}: 1 of 4 changes ${one} pixels`);
        assert.ok(three > one, `${where}: 3 of 4 (${three}) shows more than 1 of 4 (${one})`);
      }
    }
  }
});

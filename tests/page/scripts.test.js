// app.html is the one list of the page's scripts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const WEB = path.resolve(__dirname, '../../web');

// Folders of parts, and the script that owns each: a part adds to its owner's
// tables, so it must load after it.
const OWNERS = {
  'views/': 'app.js',
  'assets/js/art/': 'assets/js/fortress-art.js',
  'exp/': 'exp-ui.js',
};

const listed = () => {
  const html = fs.readFileSync(path.join(WEB, 'app.html'), 'utf8');
  return [...html.matchAll(/<script\s+src="\/([^"]+)"/g)].map((m) => m[1]);
};

function jsUnder(dir, rel = '') {
  const out = [];
  for (const e of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
    const r = rel ? rel + '/' + e.name : e.name;
    if (e.isDirectory()) out.push(...jsUnder(dir, r));
    else if (e.name.endsWith('.js')) out.push(r);
  }
  return out;
}

test('every script listed in app.html exists, once', () => {
  const list = listed();
  assert.ok(list.length > 0);
  for (const f of list) assert.ok(fs.existsSync(path.join(WEB, f)), f + ' is listed but missing');
  assert.equal(new Set(list).size, list.length, 'a script is listed twice');
});

test('every .js under web/ is listed in app.html', () => {
  const list = new Set(listed());
  const missing = jsUnder(WEB).filter((f) => !list.has(f));
  assert.deepEqual(missing, []);
});

test('parts come after their owners', () => {
  const list = listed();
  for (const [i, f] of list.entries()) {
    const folder = Object.keys(OWNERS).find((d) => f.startsWith(d));
    if (!folder) {
      assert.ok(!f.slice(f.startsWith('assets/js/') ? 10 : 0).includes('/'), f + ' sits in a folder without a known owner');
      continue;
    }
    const owner = list.indexOf(OWNERS[folder]);
    assert.ok(owner >= 0 && owner < i, f + ' must load after ' + OWNERS[folder]);
  }
});

test('the page scripts share one start-of-file wrapper', () => {
  const wrapper = fs.readFileSync(path.join(WEB, 'app.js'), 'utf8').match(/\(function \(name, make\) \{[\s\S]*?\}\)\(/)[0];
  for (const f of listed()) {
    const text = fs.readFileSync(path.join(WEB, f), 'utf8');
    assert.ok(text.includes(wrapper), f + ' does not start with the shared wrapper');
  }
});

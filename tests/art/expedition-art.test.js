// The land map and the dungeon pictures, pinned by checksum, and the dungeon's
// layout, ground, figures, fog and framing.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Art, crcOf, withoutChance } = require('./support.js');
require('../../web/assets/js/art/landmap.js');
const D = require('../../web/assets/js/art/dungeon.js');
const X = require('../../web/assets/js/expedition.js');
const { run, after, PARTY5, RAID20 } = require('../../tools/dungeon-sheet.js');

const px = (pic, x, y) => Array.from(pic.data.subarray(4 * (y * D.W + x), 4 * (y * D.W + x) + 3));

test('the land map and dungeon pictures stay as pinned', () => {
  const places = X.PLACES.map((p) => ({ x: p.x, y: p.y, cleared: p.id === 'barrow' }));
  const land = Art.landMap(places, X.FORTRESS_AT);
  assert.deepEqual([land.width, land.height], [160, 96]);
  const cases = [
    ['land map', land],
    ['dungeon fighting a boss', D.drawDungeon(run('barrow', 5, PARTY5, 3, 0.8, 0.5), 1000, 1.6, {})],
    ['raid walking', D.drawDungeon(run('r-ogre', 7, RAID20, 2, 0.3, 0), 1000, 1.6, {})],
    ['raid lost', D.drawDungeon(after('r-sauros', 7, RAID20, 4, false), 1000, 1.6, {})],
    ['dungeon won', D.drawDungeon(after('mine', 5, PARTY5, 5, true), 1000, 1.6, {})],
  ];
  const crcs = Object.fromEntries(cases.map(([name, pic]) => [name, crcOf(pic)]));
  assert.deepEqual(crcs, PINNED);
});

test('a place always gets the same layout, also in a freshly loaded page', () => {
  const again = () => {
    for (const k of Object.keys(require.cache)) if (k.includes('/web/assets/js/')) delete require.cache[k];
    require('../../web/assets/js/fortress-art.js');
    return require('../../web/assets/js/art/dungeon.js');
  };
  const D2 = again();
  for (const id of Object.keys(D.THEME)) {
    const n = id.startsWith('r-') ? 7 : 5;
    const a = D.layout(id, n);
    const b = D2.layout(id, n);
    assert.deepEqual([b.rooms, b.path, b.segEnd, b.deco], [a.rooms, a.path, a.segEnd, a.deco], id);
    assert.equal(Buffer.compare(Buffer.from(b.noise.buffer), Buffer.from(a.noise.buffer)), 0, id);
  }
  // The seed and the first draws in exact integer arithmetic: entrance row, then each room's row.
  let seed = 7n;
  for (const c of 'barrow') seed = (seed * 31n + BigInt(c.charCodeAt(0))) % 2n ** 32n;
  const r = () => Number((seed = (seed * 1664525n + 1013904223n) % 2n ** 32n)) / 2 ** 32;
  const lay = D.layout('barrow', 5);
  assert.deepEqual(lay.path[0], [6, 30 + Math.round(r() * 60)]);
  const h = [16, 20, 16, 20, 26];
  lay.rooms.forEach((room, i) => {
    const cy = 22 + Math.round(r() * 76);
    assert.equal(room.y, Math.max(3, Math.min(120 - h[i] - 3, Math.trunc(cy - h[i] / 2))), 'room ' + i);
  });
});

test('a dungeon has five rooms and a raid seven, the last the largest; the path joins them on the floor', () => {
  for (const [id, n, sizes] of [
    ['barrow', 5, [[22, 16], [26, 20], [22, 16], [26, 20], [32, 26]]],
    ['r-cathedral', 7, [[18, 14], [22, 18], [18, 14], [22, 18], [18, 14], [22, 18], [30, 28]]],
  ]) {
    const lay = D.layout(id, n);
    assert.deepEqual(lay.rooms.map((r) => [r.w, r.h]), sizes);
    assert.equal(lay.deco.length, 5 * n);
    lay.rooms.forEach((room, i) => {
      assert.ok(room.x >= 2 && room.x + room.w <= 190 && room.y >= 3 && room.y + room.h <= 117, id + ' room ' + i);
      assert.deepEqual(lay.path[lay.segEnd[i]], [room.cx, room.cy]);
      assert.ok(i === 0 || room.cx > lay.rooms[i - 1].cx, 'rooms run west to east');
    });
    for (let k = 1; k < lay.path.length; k++) {
      const [ax, ay] = lay.path[k - 1];
      const [bx, by] = lay.path[k];
      assert.ok(ax === bx || ay === by, 'straight corridors');
      for (let d = 0; d <= Math.abs(bx - ax) + Math.abs(by - ay); d++) {
        const x = ax + Math.sign(bx - ax) * d;
        const y = ay + Math.sign(by - ay) * d;
        for (const [dx, dy] of [[-2, -2], [1, 1], [-2, 1], [1, -2]]) assert.equal(lay.floor[(y + dy) * 192 + x + dx], 1, 'a 4 pixel corridor');
      }
    }
    assert.equal(D.pathLen(lay.path, lay.path.length - 1), lay.path.slice(1).reduce((s, p, k) => s + Math.abs(p[0] - lay.path[k][0]) + Math.abs(p[1] - lay.path[k][1]), 0));
    assert.deepEqual(D.pathAt(lay.path, 1e9), lay.path.at(-1));
    assert.deepEqual(D.pathAt(lay.path, 0), lay.path[0]);
  }
});

test('the ground takes the place theme: floor with joints, walls beside it, rock elsewhere', () => {
  for (const [id, th] of Object.entries(D.THEME)) {
    const n = id.startsWith('r-') ? 7 : 5;
    const lay = D.layout(id, n);
    const pic = D.drawDungeon(after(id, n, [], n, true), 0, 1.6, {});
    const room = lay.rooms[0];
    const expect = (c, f) => [Math.round(Math.round(c[0] * f) * 0.5), Math.round(Math.round(c[1] * f) * 0.5), Math.round(Math.round(c[2] * f) * 0.55)];
    const at = (x, y) => lay.noise[y * 192 + x];
    // A won run shows every pixel at half brightness, blue at 0.55.
    let y = room.y + 1;
    if (y % 5 === 0) y++;
    let x = room.x + 1;
    while (x % 6 === 0 || lay.deco.some(([a, b]) => a === x && b === y)) x++;
    assert.deepEqual(px(pic, x, y), expect(th[1], 0.88 + 0.16 * at(x, y)), id + ' floor');
    assert.deepEqual(px(pic, room.x + room.w - 2, room.y - 1), expect(th[2], 0.9 + 0.2 * at(room.x + room.w - 2, room.y - 1)), id + ' wall');
    assert.deepEqual(px(pic, 1, 1), expect(th[0], 0.8 + 0.4 * at(1, 1)), id + ' rock');
  }
});

test('typing widens the torch from 14 to 22 pixels; past it the fog stays, with a dotted rim', () => {
  const lay = D.layout('barrow', 5);
  const [ex, ey] = lay.path[0];
  const still = (focus) => D.drawDungeon(run('barrow', 5, [], 0, 0, focus), 0, 1.6, {});
  const ground = (x, y) => Array.from(lay.ground.subarray(4 * (y * 192 + x), 4 * (y * 192 + x) + 3));
  assert.deepEqual(px(still(1), ex + 18, ey), ground(ex + 18, ey), 'lit at 18 while typing');
  assert.deepEqual(px(still(0), ex + 10, ey), ground(ex + 10, ey), 'lit at 10 without');
  // Just past the torch: dark, but every other pixel beside the light shows dimly.
  const rim = still(0);
  const d = (x, y) => Math.hypot(x - ex, y - ey);
  let dotted = 0;
  for (let y = ey - 16; y <= ey + 16; y++) {
    for (let x = ex; x <= ex + 16; x++) {
      if (d(x, y) <= 14 || d(x, y) > 15.5) continue;
      const beside = [[1, 0], [-1, 0], [0, 1], [0, -1]].some(([dx, dy]) => d(x + dx, y + dy) <= 14);
      const v = px(rim, x, y);
      if ((x + y) % 2 === 0 || !beside) assert.deepEqual(v, [0, 0, 0], x + ',' + y);
      else if (v.some((c) => c > 0)) dotted++;
    }
  }
  assert.ok(dotted > 10, 'dotted pixels beside the light: ' + dotted);
  assert.deepEqual(px(rim, ex + 40, ey), [0, 0, 0], 'the fog far off');
  assert.equal(D.torchRadius(0), 14);
  assert.equal(D.torchRadius(1), 22);
});

test('after a won run nothing is black; after a lost one the fog stays and the party lies in the lost room', () => {
  const black = (pic) => {
    let n = 0;
    for (let i = 0; i < pic.data.length; i += 4) if (pic.data[i] + pic.data[i + 1] + pic.data[i + 2] === 0) n++;
    return n;
  };
  assert.equal(black(D.drawDungeon(after('barrow', 5, PARTY5, 5, true), 0, 1.6, {})), 0);
  const lost = D.drawDungeon(after('barrow', 5, [{ cls: 'warden', role: 'tank' }], 2, false), 0, 1.6, {});
  assert.ok(black(lost) > 5000);
  const room = D.layout('barrow', 5).rooms[2];
  const [x, y] = [room.x + 3, room.cy - 5];
  const body = [90, 120, 180].map((c, i) => Math.round(c * (i === 2 ? 0.55 : 0.5)));
  assert.deepEqual([1, 2, 3].map((k) => px(lost, x + k, y + 3)), [body, body, body], 'lying on the ground');
  assert.notDeepEqual(px(lost, x + 1, y + 1), body, 'not standing');
});

test('bosses: the final one larger and red, eyes and crown, bobbing on a 180 ms sine', () => {
  const lay = D.layout('barrow', 5);
  const room = lay.rooms[4];
  const sx = room.x + room.w - 9;
  const count = (pic, c) => {
    let n = 0;
    for (let y = room.y; y < room.y + room.h; y++) for (let x = sx - 3; x <= sx + 3; x++) if (px(pic, x, y).join() === c.join()) n++;
    return n;
  };
  const down = 180 * (1.5 * Math.PI - 4); // sin(t / 180 + 4) < 0: the boss stands on its spot
  const pic = D.drawDungeon(run('barrow', 5, [], 4, 0.9, 1), down, 1.6, {});
  assert.equal(count(pic, [150, 40, 40]), 61 - 2);
  assert.deepEqual([px(pic, sx - 1, room.cy - 5), px(pic, sx + 1, room.cy - 5)], [[255, 60, 40], [255, 60, 40]]);
  assert.deepEqual([-2, -1, 0, 1, 2].map((dx) => px(pic, sx + dx, room.cy - 7)), Array(5).fill([255, 214, 90]));
  const up = D.drawDungeon(run('barrow', 5, [], 4, 0.9, 1), 180 * (2.5 * Math.PI - 4), 1.6, {});
  assert.deepEqual(px(up, sx, room.cy - 9), [255, 214, 90], 'one pixel higher');
  // A lesser boss is the enemy colour × 0.8 and narrower.
  const r3 = lay.rooms[3];
  const b3 = D.drawDungeon(run('barrow', 5, [], 3, 0.9, 1), 180 * (1.5 * Math.PI - 3), 1.6, {});
  let n = 0;
  for (let y = r3.y; y < r3.y + r3.h; y++) for (let x = r3.x; x < r3.x + r3.w; x++) if (px(b3, x, y).join() === '96,120,80') n++;
  assert.equal(n, 49 - 2);
});

test('fighting, the party stands in the room\'s left part; in a raid in rows of four', () => {
  const wardens = (k) => Array.from({ length: k }, () => ({ cls: 'warden', role: 'tank' }));
  const raid = D.layout('r-cathedral', 7).rooms[6];
  const pic = D.drawDungeon(run('r-cathedral', 7, wardens(20), 6, 0.8, 1), 0, 1.6, {});
  assert.deepEqual(px(pic, raid.x + 2 + 9 + 1, raid.y + 4 + 12 + 1), [90, 120, 180]);
  const room = D.layout('barrow', 5).rooms[4];
  const five = D.drawDungeon(run('barrow', 5, wardens(5), 4, 0.8, 1), 0, 1.6, {});
  // Member 4 (drawn last) at x + 3 + 0 + 6, cy − 5 + 2.
  assert.deepEqual(px(five, room.x + 9 + 1, room.cy - 3 + 1), [90, 120, 180]);
});

test('a raid of twenty fights inside every room, the pack or boss in front and whole', () => {
  // Wardens without a role: no shots or flashes over the enemies.
  const party = Array.from({ length: 20 }, () => ({ cls: 'warden', role: 'none' }));
  const warden = ['90,120,180', '180,186,196', '40,36,34', '150,160,176'];
  for (const place of ['r-cathedral', 'r-ogre', 'r-sauros']) {
    const lay = D.layout(place, 7);
    const th = D.THEME[place];
    lay.rooms.forEach((room, i) => {
      const type = D.encTypes(7)[i];
      const foe = (type === 'final' ? [150, 40, 40] : type === 'boss' ? th[4].map((c) => Math.round(c * 0.8)) : th[4]).join();
      const at = (pic, inside) => {
        const n = { foe: 0, warden: 0 };
        for (let y = 0; y < D.H; y++) {
          for (let x = 0; x < D.W; x++) {
            const inRoom = x >= room.x && x < room.x + room.w && y >= room.y && y < room.y + room.h;
            if (inRoom !== inside) continue;
            const c = px(pic, x, y).join();
            if (c === foe) n.foe++;
            if (warden.includes(c)) n.warden++;
          }
        }
        return n;
      };
      const fight = D.drawDungeon(run(place, 7, party, i, 0.85, 1), 0, 1.6, {});
      const alone = D.drawDungeon(run(place, 7, [], i, 0.85, 1), 0, 1.6, {});
      const name = place + ' room ' + i;
      assert.ok(at(fight, true).warden >= 80, name + ': the party stands in the room');
      assert.equal(at(fight, false).warden, 0, name + ': nobody outside it');
      assert.ok(at(alone, true).foe > 0, name);
      assert.equal(at(fight, true).foe, at(alone, true).foe, name + ': the enemies are not covered');
    });
  }
});

test('framing: a window 70 high following the leader while running, the whole dungeon letterboxed after', () => {
  const cases = [
    [true, 1.6, 112, 70],
    [true, 3, 192, 64],
    [true, 0.2, 35, 70],
    [true, 1.2, 84, 70],
    [false, 1.6, 192, 120],
    [false, 2, 240, 120],
    [false, 1, 192, 192],
  ];
  for (const [running, aspect, w, h] of cases) {
    const f = D.frameRect({ running, place: 'barrow' }, aspect, [96, 60], {});
    assert.deepEqual([f.w, f.h], [w, h], running + ' ' + aspect);
    if (!running) assert.deepEqual([f.x, f.y], [(192 - w) / 2, (120 - h) / 2]);
  }
  const cam = {};
  assert.deepEqual(D.frameRect({ running: true, place: 'barrow' }, 1.6, [100, 60], cam), { x: 44, y: 25, w: 112, h: 70 }, 'jumps at first');
  assert.equal(D.frameRect({ running: true, place: 'barrow' }, 1.6, [80, 60], cam).x, 41, 'eases 15 % of the way');
  assert.equal(D.frameRect({ running: true, place: 'cove' }, 1.6, [80, 60], cam).x, 24, 'jumps when the place changes');
  assert.deepEqual(D.frameRect({ running: true, place: 'cove' }, 1.6, [2, 2], {}), { x: 0, y: 0, w: 112, h: 70 }, 'clamped to the dungeon');
});

test('a frame reads neither the clock nor a random source', (t) => {
  withoutChance(t, () => {
    for (const v of [run('hollow', 5, PARTY5, 2, 0.9, 0.4), after('r-ogre', 7, RAID20, 3, false)]) D.drawDungeon(v, 777, 1.6, {});
  });
});

// Looked at as a contact sheet before pinning.
const PINNED = {
  'land map': 361150491,
  'dungeon fighting a boss': 2368167698,
  'raid walking': 2799855189,
  'raid lost': 302604766,
  'dungeon won': 3852166866,
};

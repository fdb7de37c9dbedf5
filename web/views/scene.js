// The castle scene in the page: the view record built from the game state and
// the picture painted for the stage ten times a second; in node, also the
// tier previews that tools/tier-previews.js draws for the track. The record
// is a copy: the scene never holds the state's own records.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  const F = root.Fortress || need('../assets/js/fortress.js');
  const Art = root.FortressArt || need('../assets/js/fortress-art.js');
  const { CFG } = F;

  const LAT = 51;
  const GEAR_SHOWN = ['armor', 'helm', 'weapon', 'shield'];
  const LAST_TIER = CFG.tiers.length - 1;

  // The sky follows the local clock: the time zone's offset read once, in degrees east.
  const localLon = () => -new Date().getTimezoneOffset() / 4;

  const RELIC_FX = new Map(F.RELICS.map((r) => [r.id, Object.keys(r.fx || {})]));
  function relicKey(id) {
    const fx = RELIC_FX.get(id) || [];
    return fx.length === 1 ? fx[0] : 'all';
  }

  function buildingsOf(src) {
    const out = {};
    for (const id of Object.keys(src || {})) {
      const b = src[id] || {};
      out[id] = { lvl: Number(b.lvl) || 0, cond: Number(b.cond) || 0 };
    }
    return out;
  }

  function stockOf(s) {
    if (s.build || s.tier >= LAST_TIER) return 0;
    const cost = F.sectionCost(s);
    return cost > 0 ? Math.max(0, Math.min(4, Math.floor((4 * s.gold) / cost))) : 0;
  }

  function siteOf(s) {
    if (!s.site) return null;
    const t = CFG.tiers[s.site.tier];
    return { laid: s.site.laid, of: (t && t.sections) || 1 };
  }

  function approachOf(s) {
    const p = F.preview(s);
    if (p.armistice || p.left === null || !(p.every > 0)) return null;
    return { p: 1 - p.left / p.every, boss: !!p.boss, frost: !!(p.boss && p.frost) };
  }

  function heroOf(s) {
    if (!s.hero || F.heroAway(s)) return null;
    const eq = s.hero.eq || {};
    const out = { legend: false };
    for (const slot of GEAR_SHOWN) out[slot] = eq[slot] ? eq[slot].r : -1;
    out.legend = Object.values(eq).some((it) => !!(it && it.leg));
    return out;
  }

  // The scene's view record for state s at time `now`. o: { frame, lon,
  // anim (a battle or repair record, or null), buildings (the pre-battle copy, or null) }.
  function viewRecord(s, now, o) {
    o = o || {};
    const lon = o.lon === undefined ? 10 : o.lon;
    const queue = (s.chest && s.chest.queue) || [];
    return {
      tier: s.tier,
      build: !!s.build,
      site: siteOf(s),
      stock: stockOf(s),
      relics: (s.relics || []).map(relicKey),
      buildings: buildingsOf(o.buildings || s.buildings),
      flow: s.keyRate >= CFG.flowRate,
      winter: !!F.season(now),
      sets: F.setsDone(s).slice(),
      deco: Object.assign({}, s.deco),
      phase: F.skyPhase(now, LAT, lon),
      frame: o.frame || 0,
      troops: F.troopCount(s),
      units: Object.assign({}, s.troops),
      approach: approachOf(s),
      anim: o.anim ? Object.assign({}, o.anim) : null,
      hero: heroOf(s),
      chests: queue.map((c) => (c.why === 'winter' ? { r: c.r, gift: true } : c.r)),
      blood: s.blood || 0,
      fallen: (s.totals && s.totals.fallen) || 0,
    };
  }

  // The preview of a tier for the track: by day, nothing moving, the leveled
  // buildings at four fifths of the tier's cap and the one-off ones from their tier.
  function trackView(tier) {
    const cap = CFG.tiers[tier].cap;
    const buildings = {};
    for (const [id, b] of Object.entries(CFG.buildings)) {
      const lvl = b.once ? (tier >= b.tier ? 1 : 0) : Math.max(1, Math.round(0.8 * cap));
      buildings[id] = { lvl, cond: 0 };
    }
    return { tier, build: false, troops: 0, frame: 0, phase: 'day', anim: null, thumb: true, buildings };
  }

  // The THUMB cut-out of a tier's preview, as 140 × 105 RGBA pixels.
  function thumbPixels(tier) {
    const pic = Art.render(trackView(tier));
    const T = Art.THUMB;
    const out = new Uint8ClampedArray(T.w * T.h * 4);
    for (let y = 0; y < T.h; y++) {
      const from = ((T.y + y) * pic.w + T.x) * 4;
      out.set(pic.data.subarray(from, from + T.w * 4), y * T.w * 4);
    }
    return out;
  }

  function samePixels(a, b) {
    const x = new Uint32Array(a.buffer, a.byteOffset, a.length >> 2);
    const y = new Uint32Array(b.buffer, b.byteOffset, b.length >> 2);
    for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
    return true;
  }

  const scene = { viewRecord, trackView, thumbPixels, relicKey, localLon };

  if (!need && root.CMApp) {
    const A = root.CMApp;
    const lon = localLon();
    let img = null;
    let last = null;
    // The view record is made again only when the state can have changed
    // (the change stamp, the minute for the season, the sky's phase, the
    // pre-battle buildings); otherwise only its frame and battle move.
    let rec = null;
    const made = { stamp: -1, minute: -1, phase: '', buildings: null, s: null };
    function recordFor(s, now, frame, anim, buildings) {
      const minute = Math.floor(now / 60000);
      const phase = F.skyPhase(now, LAT, lon);
      if (rec && made.s === s && made.stamp === A.stamp && made.minute === minute && made.phase === phase && made.buildings === buildings) {
        rec.frame = frame || 0;
        rec.anim = anim ? Object.assign({}, anim) : null;
        return rec;
      }
      Object.assign(made, { stamp: A.stamp, minute, phase, buildings, s });
      rec = viewRecord(s, now, { frame, lon, anim, buildings });
      return rec;
    }
    // The sky's phase turns on its own: the display is stale when it did.
    let phaseSeen = '';
    A.views.stale.push(() => {
      const phase = F.skyPhase(A.now(), LAT, lon);
      if (phase === phaseSeen) return false;
      phaseSeen = phase;
      return true;
    });
    // A picture equal to the last one is not handed on: most frames of a quiet
    // castle change nothing, and copying to the screen is the costly part.
    // The record and frame of the last picture made: the same ones again
    // (a held picture whose castle did not change) are not even rendered.
    let rendered = { rec: null, frame: -1, anim: false };
    A.views.paint = (frame, anim, buildings) => {
      const s = A.s;
      if (!s) return null;
      if (!anim && A.repairPulse > 0 && F.anyDamaged(s)) anim = { type: 'repair', t: 0 };
      const r = recordFor(s, A.now(), frame, anim, buildings);
      if (last && !anim && !rendered.anim && rendered.rec === r && rendered.frame === r.frame) return null;
      rendered = { rec: r, frame: r.frame, anim: !!anim };
      if (!img) img = new ImageData(Art.W, Art.H);
      A.sceneHits = Art.render(r, img.data).chests;
      if (last && samePixels(last, img.data)) return null;
      if (!last) last = new Uint8ClampedArray(img.data.length);
      last.set(img.data);
      return img;
    };
    A.scene = scene;
  }
  return scene;
});

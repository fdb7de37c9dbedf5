// A stand-in for the host's bridge object, installed before the page's scripts.
// It records every call in window.__host so tests can read what the page did.
'use strict';

function hostDouble(config = {}) {
  return `(() => {
    const cfg = ${JSON.stringify(config)};
    const h = (window.__host = {
      calls: [], saves: [], pulls: [], pullCount: 0, mode: cfg.mode || 'full',
      // Leaderboard and preference calls are kept apart from the start sequence in calls.
      prefs: [], reports: [], dels: [], boards: 0, quits: 0, pageErrors: [],
      // Answers queued per call ('board', 'report', 'del'), from the config or
      // by a test; 'hold' keeps the call waiting until the test releases it
      // from held, 'reject' fails it; past the queue, the config's single answer or the default.
      answers: Object.assign({ board: [], report: [], del: [] }, cfg.answers),
      held: [],
    });
    const note = (name, ...args) => h.calls.push([name, ...args]);
    // Like the real host after a quiet spell, an answer queued by a test wakes
    // the page at once ('cm-wake'), unless the config asks for no wakes.
    h.wakes = 0;
    h.pulls.push = function (...items) {
      const n = Array.prototype.push.apply(this, items);
      if (!cfg.noWake) {
        h.wakes += 1;
        document.dispatchEvent(new Event('cm-wake'));
      }
      return n;
    };
    const RESULT0 = JSON.stringify({ status: 0, body: '' });
    const reply = (name, fallback) => {
      const a = h.answers[name].length ? h.answers[name].shift() : name in cfg ? cfg[name] : fallback;
      if (a === 'hold') return new Promise((resolve) => h.held.push({ name, resolve }));
      if (a === 'reject') return Promise.reject(new Error('bridge call failed'));
      return Promise.resolve(a);
    };
    window.CMHost = {
      load() {
        note('load');
        return cfg.loadError ? Promise.reject(new Error(cfg.loadError)) : Promise.resolve(cfg.load || '');
      },
      save(text) {
        note('save');
        h.saves.push(text);
        return Promise.resolve();
      },
      pull() {
        h.pullCount += 1;
        const r = h.pulls.shift() || {};
        // Like the real host, later pulls keep reporting the last mode it was in.
        if (r.mode) h.mode = r.mode;
        return Promise.resolve(JSON.stringify({ c: r.c || 0, k: r.k || 0, m: r.m || 0, mode: r.mode || h.mode }));
      },
      mode(m) {
        note('mode', m);
        // Like the real host, a double told to follow reports the mode asked for.
        if (cfg.followMode) h.mode = m;
        return Promise.resolve();
      },
      ready(word) {
        note('ready', word);
        // Whether the scene had its picture when the page first showed its panels.
        if (word === 'shown') {
          h.paintedAtShown = !!(window.CMApp && CMApp.stage && CMApp.stage.painted);
          h.hiddenAtShown = document.body.classList.contains('starting');
        }
        return Promise.resolve();
      },
      setAside(why) { note('setAside', why); return Promise.resolve('save.rejected-test.json'); },
      pageError(text) { h.pageErrors.push(text); return Promise.resolve(); },
      prefs(text) { h.prefs.push(text); return Promise.resolve(); },
      quit() { h.quits += 1; return Promise.resolve(); },
      board() { h.boards += 1; return reply('board', '{}'); },
      report(body) { h.reports.push(body); return reply('report', RESULT0); },
      del(key) { h.dels.push(key); return reply('del', RESULT0); },
    };
    if (cfg.platform) window.CMHost.platform = cfg.platform;
  })();`;
}

module.exports = { hostDouble };

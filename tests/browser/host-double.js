// A stand-in for the host's bridge object, installed before the page's scripts.
// It records every call in window.__host so tests can read what the page did.
'use strict';

function hostDouble(config = {}) {
  return `(() => {
    const cfg = ${JSON.stringify(config)};
    const h = (window.__host = { calls: [], saves: [], pulls: [], pullCount: 0, mode: cfg.mode || 'full' });
    const note = (name, ...args) => h.calls.push([name, ...args]);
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
      ready(word) { note('ready', word); return Promise.resolve(); },
      setAside(why) { note('setAside', why); return Promise.resolve('save.rejected-test.json'); },
      prefs() { return Promise.resolve(); },
      quit() { return Promise.resolve(); },
      board() { return Promise.resolve('{}'); },
      report() { return Promise.resolve(JSON.stringify({ status: 0, body: '' })); },
      del() { return Promise.resolve(''); },
    };
  })();`;
}

module.exports = { hostDouble };

// The More panel: the preferences the host applies, chest sounds, the host's
// hotkeys, the window and game buttons, and where the save lives.
(function (name, make) {
  // Shared start of every page script that node can require too: in node the
  // script's object is the module's export, in the page it becomes a global.
  const node = typeof module === 'object' && module && module.exports;
  const api = make(globalThis, node && typeof require === 'function' ? require : null);
  if (node) module.exports = api;
  else if (name) globalThis[name] = api;
})(null, function (root, need) {
  'use strict';

  const A = root.CMApp || need('../app.js');
  const { esc } = A;

  const CLICK_THROUGH_INFO = 'Experimental. If the overlay turns blank: Ctrl+Alt+F, then switch it off.';

  // The host's preferences in the order shown; the autostart label names the platform.
  const PREFS = [
    ['hideFullscreen', () => 'hide overlay in fullscreen games'],
    ['autostart', (words) => words.autostart],
    ['paused', () => 'pause counting'],
    ['clickThrough', () => 'click-through overlay'],
  ];

  const box = (data, label, on, info) =>
    '<label><input type="checkbox" ' + data + (on ? ' checked' : '') + '> ' + esc(label) + '</label>' + (info || '');

  const infoButton = (id, textOf) =>
    '<button type="button" class="i" aria-expanded="false"' + ' aria-controls="' + id + '" title="More">i</button>' +
    '<p id="' + id + '" class="info" hidden>' + esc(textOf) + '</p>';

  // The panel from the preferences, the sound choice and the platform's
  // words (whose footer comes escaped).
  function settingsHTML(prefs, sound, words, notice) {
    let html = '<div class="prefs">';
    for (const [k, label] of PREFS) {
      const info = k === 'clickThrough' ? infoButton('clickInfo', CLICK_THROUGH_INFO) : '';
      html += '<div class="pref">' + box('data-pref="' + k + '"', label(words), prefs[k], info) + '</div>';
    }
    html += '<div class="pref">' + box('data-sound', 'chest sounds', sound) + '</div></div>';
    html += '<p class="keys"><kbd>Ctrl+Alt+F</kbd> overlay ↔ window · <kbd>Ctrl+Alt+H</kbd> hide</p>';
    html += '<div class="tools"><button type="button" data-overlay>overlay</button>' +
      '<button type="button" data-howto>how to play</button>' +
      '<button type="button" data-reset class="danger">reset game</button>' +
      '<button type="button" data-quit>quit</button></div>';
    if (notice) html += '<p class="notice">' + esc(notice) + '</p>';
    return html + '<p class="foot">' + words.footer + '</p>';
  }

  // extra.prefs with the defaults for whatever is missing.
  function prefsRecord() {
    const x = A.extra;
    x.prefs = Object.assign(x.prefs && typeof x.prefs === 'object' && !Array.isArray(x.prefs) ? x.prefs : {}, A.hostPrefs(x.prefs));
    return x.prefs;
  }

  function onChange(e) {
    const input = e.target;
    if (!input || input.type !== 'checkbox') return;
    if (input.dataset.pref !== undefined) {
      prefsRecord()[input.dataset.pref] = input.checked;
      A.pushPrefs();
    } else if (input.dataset.sound !== undefined) {
      A.ui.sound = input.checked;
    } else {
      return;
    }
    A.save();
  }

  // The boxes follow the records (a loaded save, another control).
  function settingsView() {
    const prefs = prefsRecord();
    for (const input of root.document.querySelectorAll('#settings input[type="checkbox"]')) {
      const want = input.dataset.pref !== undefined ? !!prefs[input.dataset.pref] : !!A.ui.sound;
      if (input.checked !== want) input.checked = want;
    }
  }

  let quitting = false;

  // Quit: the pending counts reach the rules, the game is saved, the last
  // report is answered, then the host ends.
  function quit() {
    if (quitting) return;
    quitting = true;
    A.flush();
    Promise.resolve(A.save())
      .then(() => (A.report ? A.report() : undefined))
      .catch(() => {})
      .then(() => root.CMHost.quit())
      .catch(() => {
        quitting = false;
      });
  }

  function settingsClick(btn) {
    if (btn.dataset.overlay !== undefined) A.win('overlay');
    else if (btn.dataset.quit !== undefined) quit();
    else return false;
    return true;
  }

  function settingsUI() {
    const el = A.$('settings');
    if (!el) return;
    A.setHTML(el, settingsHTML(prefsRecord(), !!A.ui.sound, A.platformWords(), A.inputNotice()));
    el.addEventListener('change', onChange);
    A.pushPrefs();
  }

  if (!need) {
    A.views.settingsUI.push(settingsUI);
    A.views.panels.settings = settingsView;
    A.views.clicks.push(settingsClick);
  }
  return { settingsHTML, PREFS, CLICK_THROUGH_INFO };
});

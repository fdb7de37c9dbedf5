// The event log beside the panels.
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
  const { esc, ic, rich } = A;

  const LOG_SHOWN = 60;
  // Every field of an entry comes from the save, so each is checked or escaped:
  // the class must be one of the log's own, the icon a known icon name.
  const CLASSES = new Set(['', 'find', 'won', 'lost']);
  const ICON_NAME = /^[A-Za-z0-9_-]+$/;

  function entryHTML(e) {
    if (!e || typeof e !== 'object') return '';
    const cls = CLASSES.has(e.cls) ? e.cls : '';
    const icon = typeof e.ic === 'string' && ICON_NAME.test(e.ic) ? ic(e.ic) : '';
    const text = e.text == null ? '' : String(e.text);
    return (
      '<li' + (cls ? ' class="' + cls + '"' : '') + '><time>' + esc(e.t == null ? '' : e.t) + '</time>' +
      (icon ? icon + '<span>' + rich(text) + '</span>' : '<span>' + esc(text) + '</span>') + '</li>'
    );
  }

  function logHTML(log) {
    if (!log.length) return '<li>' + ic('key') + '<span> Start typing.</span></li>';
    return log.slice(0, LOG_SHOWN).map(entryHTML).join('');
  }

  if (!need) A.views.panels.log = () => A.setHTML(A.$('log'), logHTML(A.log));
  return { logHTML, entryHTML };
});

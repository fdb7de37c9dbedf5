// Tooltip cards that follow the pointer: elements carry `data-tt` with a kind
// and an id ("bag:3"); the builders of each kind come from the panels.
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

  const MARGIN = 8;
  const OFFSET = 16;
  const GAP = 12;

  const ttLine = (cls, html) => '<div class="tt-' + esc(cls) + '">' + html + '</div>';
  const ttRow = (left, right, cls = 'row') => ttLine(cls, '<span>' + left + '</span><span>' + right + '</span>');

  // The card's HTML for a key, from the builder of its kind; '' for none.
  function ttHTML(key) {
    const at = String(key).indexOf(':');
    if (at < 0) return '';
    const kind = key.slice(0, at);
    const id = key.slice(at + 1);
    const own = Object.prototype.hasOwnProperty.call(A.views.tt, kind) ? A.views.tt[kind] : A.views.tt['*'];
    return typeof own === 'function' ? own(kind, id, key) || '' : '';
  }

  // Top-left corner of a w × h card for a pointer at (x, y) in a vw × vh
  // window: right of and below the pointer, flipped to its left at the right
  // edge, pushed up at the bottom edge, never past the left or top margin.
  function place(x, y, w, h, vw, vh) {
    let left = x + OFFSET;
    if (left + w > vw - MARGIN) left = Math.max(MARGIN, x - GAP - w);
    let top = y + OFFSET;
    if (top + h > vh - MARGIN) top = Math.max(MARGIN, vh - MARGIN - h);
    return { left, top };
  }

  const tt = { x: 0, y: 0, key: '' };

  function ttPlace() {
    const el = A.$('tt');
    const r = el.getBoundingClientRect();
    const p = place(tt.x, tt.y, r.width, r.height, root.innerWidth, root.innerHeight);
    el.style.transform = 'translate(' + Math.round(p.left) + 'px,' + Math.round(p.top) + 'px)';
  }

  function hide() {
    const el = A.$('tt');
    if (el) el.hidden = true;
    tt.key = '';
  }

  function ttUpdate() {
    const el = A.$('tt');
    let at = document.elementFromPoint(tt.x, tt.y);
    while (at && at.nodeType === 1 && !at.hasAttribute('data-tt') && !at.hasAttribute('title')) at = at.parentElement;
    // A plain button with a title of its own inside a card-bearing element
    // shows its own title instead.
    if (!at || at.nodeType !== 1 || !at.hasAttribute('data-tt')) return hide();
    const key = at.getAttribute('data-tt');
    const html = ttHTML(key);
    if (!html) return hide();
    el.classList.remove('stack');
    A.setHTML(el, html);
    el.hidden = false;
    tt.key = key;
    if (el.getBoundingClientRect().width > root.innerWidth - 16) el.classList.add('stack');
    ttPlace();
  }

  if (!need) {
    Object.assign(A, { ttLine, ttRow, ttHTML, ttUpdate, ttPlace, tt });
    document.addEventListener('pointermove', (e) => {
      tt.x = e.clientX;
      tt.y = e.clientY;
      ttUpdate();
    });
    document.documentElement.addEventListener('pointerleave', hide);
    root.addEventListener('blur', hide);
    A.views.panels.tt = () => {
      if (tt.key) ttUpdate();
    };
  }
  return { ttLine, ttRow, ttHTML, place };
});

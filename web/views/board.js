// The Ranks panel: the leaderboard from the service, the opt-in form, and the
// score report while the player takes part. Everything the service sends is
// data from the network: texts are escaped, numbers checked, lists cut short.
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
  const { F, esc, ic, fmt, attr } = A;
  const host = () => root.CMHost;

  const ROWS = 10;
  const REPORT_FIRST_MS = 20000;
  const REPORT_MS = 900000;
  // The host's own deadline is 10 s; quitting waits a little longer at most.
  const QUIT_WAIT_MS = 12000;
  // Longer names than the service allows are cut for the table; the whole
  // name stays in the row's tooltip.
  const NAME_SHOWN = 24;
  const ERROR_SHOWN = 100;

  const INFO = 'Every 15 min: name, castle, highest wave, fame, number of castles and relics, achievements, ' +
    'action count (total and this week). Never which keys.';

  const isRecord = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);
  const text = (x) => (typeof x === 'string' ? x : '');
  const count = (x) => (typeof x === 'number' && Number.isFinite(x) && x >= 0 ? Math.floor(x) : null);
  const cut = (t, n) => {
    const chars = [...t];
    return chars.length > n ? chars.slice(0, n - 1).join('') + '…' : t;
  };
  const two = (n) => String(n).padStart(2, '0');
  const hhmm = (t) => {
    const d = new Date(t);
    return two(d.getHours()) + ':' + two(d.getMinutes());
  };

  // ---------------------------------------------------------------------------
  // The board document
  // ---------------------------------------------------------------------------

  // The board answer as a document, or null when it is to be ignored: not
  // JSON, not a record, or without a positive number of players.
  function readBoard(answer) {
    let doc;
    try {
      doc = JSON.parse(answer);
    } catch (e) {
      return null;
    }
    return isRecord(doc) && count(doc.players) > 0 ? doc : null;
  }

  // The four columns: title, icon, rows, and each row's value (null skips the row).
  const COLUMNS = [
    ['Fame', 'crown', (d) => d.fame, (r) => (count(r.fame) === null ? null : '★' + fmt(r.fame) + ' · ' + text(r.tierName))],
    ['Wave', 'enemy', (d) => d.wave, (r) => (count(r.wave) === null ? null : fmt(r.wave))],
    ['Bosses this week', 'boss', (d) => (isRecord(d.week) ? d.week.rows : null), (r) => (count(r.bosses) === null ? null : fmt(r.bosses))],
    ['Achievements', 'trophy', (d) => d.ach.rows, (r) => (count(r.n) === null ? null : count(r.n) + '/' + F.ACHIEVEMENTS.length)],
  ];

  function columnHTML([title, icon, rowsOf, valueOf], doc) {
    const list = rowsOf(doc);
    const rows = Array.isArray(list) ? list.slice(0, ROWS) : [];
    let body = '';
    rows.forEach((r, i) => {
      if (!isRecord(r)) return;
      const value = valueOf(r);
      if (value === null) return;
      const who = text(r.name);
      body += '<li' + attr('title', who) + '><span class="nm">' + (i + 1) + '. ' + esc(cut(who, NAME_SHOWN)) +
        '</span><span class="val">' + esc(value) + '</span></li>';
    });
    if (!body) body = '<li class="none">–</li>';
    return '<div class="rank"><h3>' + ic(icon) + esc(title) + '</h3><ol>' + body + '</ol></div>';
  }

  const OFFLINE = 'Leaderboard offline · it tries again every few minutes.';

  // Whether a board answer came from the service: a record with a number of
  // players. "{}" is the host's answer when the service could not be reached
  // or did not answer with 200.
  function reached(answer) {
    try {
      const doc = JSON.parse(answer);
      return isRecord(doc) && count(doc.players) !== null;
    } catch (e) {
      return false;
    }
  }

  // The leaderboard from the last document, or the note before the first;
  // `offline` when the last request did not reach the service.
  function boardHTML(doc, offline = false) {
    if (!doc) return '<p class="empty">' + (offline ? OFFLINE : 'No entries yet.') + '</p>';
    const cols = isRecord(doc.ach) ? COLUMNS : COLUMNS.slice(0, 3);
    const players = count(doc.players);
    const week = isRecord(doc.week) ? text(doc.week.id) : '';
    const foot = players + (players === 1 ? ' player' : ' players') + (week ? ' · ' + week : '') + (offline ? ' · offline' : '');
    return '<div class="ranks">' + cols.map((c) => columnHTML(c, doc)).join('') + '</div><p class="foot">' + esc(foot) + '</p>';
  }

  // ---------------------------------------------------------------------------
  // Report, names and keys
  // ---------------------------------------------------------------------------

  // A name the service takes: trimmed, 3–16 characters, no control or format
  // characters. Null for any other.
  function cleanName(raw) {
    const t = String(raw == null ? '' : raw).trim();
    const n = [...t].length;
    if (n < 3 || n > 16 || /[\p{Cc}\p{Cf}\u2028\u2029]/u.test(t)) return null;
    return t;
  }

  function newKey() {
    const bytes = new Uint8Array(16);
    root.crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // The report of the game state; a week stored before the current ISO week
  // started is sent as an empty week of the current one.
  function reportBody(s, board, now) {
    const id = F.isoWeek(now);
    const same = s.week && s.week.id === id;
    return {
      key: board.key,
      name: String(board.name).trim(),
      tier: s.tier,
      maxWave: s.wave.maxWon,
      fame: s.fame,
      prestiges: s.prestiges,
      actions: Math.floor(s.totals.keys + s.totals.clicks),
      week: { id, actions: same ? Math.floor(s.week.actions) : 0, bosses: same ? s.week.bosses : 0 },
      relics: Array.isArray(s.relics) ? s.relics.length : 0,
      ach: Object.keys(s.ach || {}),
      version: String(s.v),
      created: s.created,
    };
  }

  // The status words of a report or delete answer (the host's result record).
  function answerWords(answer) {
    let r;
    try {
      r = JSON.parse(answer);
    } catch (e) {
      return { ok: false, words: '✗ offline' };
    }
    const status = isRecord(r) ? r.status : 0;
    if (status === 200) return { ok: true, words: '✓ reported' };
    if (typeof status !== 'number' || !Number.isFinite(status) || status === 0) return { ok: false, words: '✗ offline' };
    // The service answered: a body that is not JSON (a proxy's error page)
    // still shows the status number.
    let body = null;
    try {
      body = JSON.parse(r.body);
    } catch (e) {
      body = null;
    }
    const error = isRecord(body) ? text(body.error) : '';
    return { ok: false, words: '✗ ' + (error ? cut(error, ERROR_SHOWN) : String(status)) };
  }

  // ---------------------------------------------------------------------------
  // The opt-in form
  // ---------------------------------------------------------------------------

  function formHTML(board) {
    return (
      '<div class="optin">' +
      '<label><input type="checkbox" id="boardIn"' + (board.optIn ? ' checked' : '') + '> take part</label>' +
      '<button type="button" class="i" aria-expanded="false" aria-controls="boardInfo" title="What is sent">i</button>' +
      '<p id="boardInfo" class="info" hidden>' + esc(INFO) + '</p>' +
      '<div class="row"><input type="text" id="boardName" maxlength="16" autocomplete="off" spellcheck="false"' +
      attr('placeholder', 'name, 3–16 characters') + attr('value', board.name) + '>' +
      '<button type="button" data-boardsave>save</button></div>' +
      '<p id="boardStatus" class="status" role="status"></p>' +
      '<button type="button" id="boardDel" data-boarddel class="danger" hidden>delete entry</button>' +
      '</div>'
    );
  }

  // ---------------------------------------------------------------------------
  // The panel in the page
  // ---------------------------------------------------------------------------

  let doc = null;
  let asked = 0; //    board requests made
  let shown = 0; //    the request whose answer is on screen
  let status = '';
  let deleting = false;
  let offline = false; // the newest board answer did not come from the service
  let reachAsked = 0; //  the request that set it

  // extra.board with its defaults; only well-formed fields are kept.
  function boardRecord() {
    const x = A.extra;
    const b = isRecord(x.board) ? x.board : (x.board = {});
    if (typeof b.optIn !== 'boolean') b.optIn = false;
    if (typeof b.name !== 'string') b.name = '';
    if (typeof b.key !== 'string' || !/^[0-9a-f]{32}$/.test(b.key)) b.key = '';
    return b;
  }

  function setStatus(words) {
    status = words;
    ranksView();
  }

  const stamp = (words) => words + ' · ' + hhmm(A.now());

  // Fetches the board; an answer to an older request than the one on screen,
  // or one to be ignored, leaves the panel as it is.
  function board() {
    asked += 1;
    const mine = asked;
    const reach = (up) => {
      if (mine < reachAsked) return;
      reachAsked = mine;
      if (offline === !up) return;
      offline = !up;
      ranksView();
    };
    return Promise.resolve()
      .then(() => host().board())
      .then((answer) => {
        reach(reached(answer));
        const d = readBoard(answer);
        if (!d || mine < shown) return;
        shown = mine;
        doc = d;
        A.boardDoc = d;
        A.panels();
      }, () => reach(false))
      .catch(() => {});
  }

  // Sends the report when the player takes part with a key and a saved name,
  // and no delete is on its way.
  function report() {
    const b = boardRecord();
    if (!b.optIn || !b.key || !cleanName(b.name) || deleting || !A.s) return Promise.resolve();
    const body = JSON.stringify(reportBody(A.s, b, A.now()));
    const key = b.key;
    return Promise.resolve()
      .then(() => host().report(body))
      .then((answer) => answerWords(answer).words, () => '✗ offline')
      .then((words) => {
        // A delete asked for meanwhile speaks for itself.
        if (!deleting && boardRecord().key === key) setStatus(stamp(words));
      });
  }

  const NEED_NAME = '✗ name: 3–16 characters';

  function tick(box) {
    const b = boardRecord();
    b.optIn = box.checked;
    if (b.optIn && !b.key) b.key = newKey();
    A.save();
    if (!b.optIn) ranksView();
    else if (cleanName(b.name)) report();
    else setStatus(NEED_NAME);
  }

  function saveName() {
    const field = A.$('boardName');
    const name = cleanName(field ? field.value : '');
    if (!name) {
      setStatus(NEED_NAME);
      return;
    }
    boardRecord().name = name;
    if (field) field.value = name;
    A.save();
    report();
  }

  // Deleting stops the reports at once; the key, the only way to remove the
  // entry, is forgotten only when the service confirms with status 200.
  function deleteEntry() {
    const b = boardRecord();
    if (!b.key || deleting) return Promise.resolve();
    if (typeof root.confirm !== 'function' || !root.confirm('Delete your leaderboard entry?')) return Promise.resolve();
    deleting = true;
    b.optIn = false;
    A.save();
    setStatus('deleting…');
    const key = b.key;
    return Promise.resolve()
      .then(() => host().del(key))
      .then((answer) => answerWords(answer), () => ({ ok: false, words: '✗ offline' }))
      .then((r) => {
        deleting = false;
        const now = boardRecord();
        if (r.ok) {
          now.optIn = false;
          now.key = '';
          setStatus('entry deleted');
        } else {
          setStatus(stamp(r.words));
        }
        A.save();
        if (r.ok) board();
      });
  }

  // The form follows the record: a reset or a finished delete unticks the box.
  function syncForm() {
    const b = boardRecord();
    const box = A.$('boardIn');
    if (box) {
      if (box.checked !== b.optIn) box.checked = b.optIn;
      if (box.disabled !== deleting) box.disabled = deleting;
    }
    const del = A.$('boardDel');
    if (del) {
      A.setHidden(del, !b.key);
      if (del.disabled !== deleting) del.disabled = deleting;
    }
    const line = A.$('boardStatus');
    const cls = 'status' + (status.startsWith('✓') ? ' won' : status.startsWith('✗') ? ' lost' : '');
    if (line && line.className !== cls) line.className = cls;
    A.setHTML(line, esc(status));
  }

  function ranksView() {
    A.setHTML(A.$('boardView'), boardHTML(doc, offline));
    syncForm();
  }

  function boardClick(btn) {
    const d = btn.dataset;
    if (d.boardsave !== undefined) saveName();
    else if (d.boarddel !== undefined) deleteEntry();
    else return false;
    return true;
  }

  function boardUI() {
    const el = A.$('ranks');
    if (!el) return;
    A.setHTML(el, '<div id="boardView"></div>' + formHTML(boardRecord()));
    A.$('boardIn').addEventListener('change', (e) => tick(e.target));
    A.$('boardName').addEventListener('keydown', (e) => {
      if (e.key === 'Enter') saveName();
    });
    ranksView();
    setTimeout(report, REPORT_FIRST_MS);
    setInterval(report, REPORT_MS);
  }

  // Quitting reports once more and waits for the answer, within a limit.
  const reportForQuit = () =>
    Promise.race([report(), new Promise((resolve) => setTimeout(resolve, QUIT_WAIT_MS))]);

  if (!need) {
    const views = A.views;
    views.settingsUI.push(boardUI);
    views.board = board;
    views.panels.ranks = ranksView;
    views.clicks.push(boardClick);
    A.report = reportForQuit;
  }
  return { readBoard, reached, boardHTML, formHTML, cleanName, newKey, reportBody, answerWords, hhmm, ROWS, INFO };
});

// Shared by the pages of the web face: the DOM builder, the API calls, the live feed with its
// reconnect, and how an alarm is named and shown. Every text that comes from an alarm goes
// into the page through textContent only: an alarm text can never become markup.
'use strict';

const LW = (() => {
  const KIND_NAMES = { zvei: 'ZVEI', fms: 'FMS', pocsag: 'POCSAG', probe: 'Probe' };

  // An element with a class and a text; children are appended as given.
  function el(tag, className, text, ...children) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null && text !== '') node.textContent = String(text);
    for (const child of children) if (child) node.appendChild(child);
    return node;
  }

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  function str(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  async function getJson(path) {
    const response = await fetch(path, { cache: 'no-store', headers: { Accept: 'application/json' } });
    if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
    return response.json();
  }

  let csrfToken = null;

  // A POST with the session's token; the token is fetched again once when it was refused
  // (the program restarted meanwhile).
  async function post(path) {
    for (let attempt = 0; attempt < 2; attempt++) {
      if (csrfToken === null) csrfToken = str((await getJson('/api/sitzung')).csrf);
      const response = await fetch(path, {
        method: 'POST',
        cache: 'no-store',
        headers: { 'X-Leitwerk-CSRF': csrfToken },
      });
      if (response.ok) return response;
      if (response.status !== 403 || attempt > 0) throw new Error(`${path}: HTTP ${response.status}`);
      csrfToken = null;
    }
    throw new Error(path);
  }

  // The alarm's code as the server sent it: ZVEI code, FMS identifier, RIC with its function
  // character.
  function code(alarm) {
    switch (alarm.type) {
      case 'zvei': return str(alarm.zvei);
      case 'fms': return str(alarm.fms);
      case 'pocsag': return str(alarm.ric) + str(alarm.functionChar);
      case 'probe': return 'PROBE';
      default: return '';
    }
  }

  // The class of an alarm's kind; only the known ones, whatever the data says.
  function kindClass(type) {
    return `kind-${Object.prototype.hasOwnProperty.call(KIND_NAMES, type) ? type : 'other'}`;
  }

  function title(alarm) {
    return str(alarm.description) || code(alarm) || kindName(alarm.type);
  }

  function kindName(type) {
    return KIND_NAMES[type] || str(type);
  }

  // What the alarm says beside its name: the ZVEI alarm type, the FMS status (the POCSAG
  // function is part of the code).
  // `brief`: without the word "Status", for the tables.
  function statusText(alarm, brief) {
    switch (alarm.type) {
      case 'zvei': return str(alarm.alarmTypeText);
      case 'fms': {
        const s = str(alarm.status);
        const t = str(alarm.statusText);
        const word = brief ? '' : 'Status ';
        const line = t ? `${word}${s}: ${t}` : (s ? `${word}${s}` : '');
        return alarm.direction === '1' ? (line ? `${line} (an das Fahrzeug)` : 'an das Fahrzeug') : line;
      }
      default: return '';
    }
  }

  function text(alarm) {
    switch (alarm.type) {
      case 'pocsag': return str(alarm.msg);
      case 'fms':
      case 'probe': return str(alarm.text);
      default: return '';
    }
  }

  function time(value) {
    const t = new Date(value);
    return Number.isNaN(t.getTime()) ? null : t;
  }

  // Order of the lists: by the moment (timestamps may carry different offsets), then by id.
  function newestFirst(a, b) {
    const ta = time(a.timestamp);
    const tb = time(b.timestamp);
    const d = (tb ? tb.getTime() : 0) - (ta ? ta.getTime() : 0);
    if (d !== 0) return d;
    return str(a.id) < str(b.id) ? 1 : str(a.id) > str(b.id) ? -1 : 0;
  }

  function two(n) { return String(n).padStart(2, '0'); }

  function clockText(t) {
    return `${two(t.getHours())}:${two(t.getMinutes())}:${two(t.getSeconds())}`;
  }

  function dateText(t) {
    return `${two(t.getDate())}.${two(t.getMonth() + 1)}.${t.getFullYear()}`;
  }

  // The time as the alarm's own clock showed it (the offset in the timestamp), so that the
  // page and AW.dat agree whatever zone the browser runs in.
  function alarmTimeText(value, withDate) {
    const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})/.exec(str(value));
    if (!m) return str(value);
    const clock = `${m[4]}:${m[5]}:${m[6]}`;
    return withDate ? `${m[3]}.${m[2]}.${m[1]} ${clock}` : clock;
  }

  function agoText(value, now) {
    const t = time(value);
    if (!t) return '';
    const seconds = Math.max(0, Math.floor((now.getTime() - t.getTime()) / 1000));
    if (seconds < 60) return 'gerade eben';
    const minutes = Math.floor(seconds / 60);
    if (minutes < 60) return `vor ${minutes} min`;
    const hours = Math.floor(minutes / 60);
    if (hours < 24) return `vor ${hours} h ${minutes % 60} min`;
    const days = Math.floor(hours / 24);
    return days === 1 ? 'vor 1 Tag' : `vor ${days} Tagen`;
  }

  // The live feed: reconnects by itself after 1, 2, 4, … up to 30 s, and each time resumes
  // after the last alarm it delivered, so that none is missed while the page was away. A
  // connection whose network went away without a word (no close ever arrives) is found by
  // asking for the status now and then: when that fails, the feed starts anew.
  class Live {
    constructor({ lastId, onMessage, onState, onOpen, onStatus }) {
      this.lastId = lastId || '';
      this.onMessage = onMessage;
      this.onState = onState || (() => {});
      this.onOpen = onOpen || (() => {});
      this.onStatus = onStatus || (() => {});
      this.delay = 1000;
      this.socket = null;
      this.timer = null;
      this.opened = 0;
      this.checkMs = Number(window.lwLiveCheckMs) > 0 ? Number(window.lwLiveCheckMs) : 30000;
      window.addEventListener('online', () => this.reconnectNow());
      setInterval(() => this.check(), this.checkMs);
    }

    async check() {
      if (!this.socket || this.socket.readyState !== WebSocket.OPEN) return;
      const socket = this.socket;
      const abort = new AbortController();
      const timer = setTimeout(() => abort.abort(), Math.min(10000, this.checkMs));
      try {
        const response = await fetch('/api/status', { cache: 'no-store', signal: abort.signal });
        if (!response.ok) throw new Error(String(response.status));
        this.onStatus(await response.json());
      } catch (e) {
        if (this.socket === socket) this.abandon();
      } finally {
        clearTimeout(timer);
      }
    }

    // Gives up a connection that may never report its end, and tries again at once.
    abandon() {
      const socket = this.socket;
      this.socket = null;
      if (socket) {
        socket.onclose = null;
        socket.onmessage = null;
        socket.close();
      }
      this.retry();
    }

    url() {
      const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
      const query = this.lastId ? `?nach=${encodeURIComponent(this.lastId)}` : '';
      return `${scheme}//${location.host}/api/live${query}`;
    }

    start() {
      clearTimeout(this.timer);
      this.timer = null;
      this.onState('verbinde');
      let socket;
      try {
        socket = new WebSocket(this.url());
      } catch (e) {
        this.retry();
        return;
      }
      this.socket = socket;
      socket.onopen = () => {
        this.delay = 1000;
        this.opened++;
        this.onState('verbunden');
        this.onOpen(this.opened > 1);
      };
      socket.onmessage = (event) => {
        let message;
        try {
          message = JSON.parse(event.data);
        } catch (e) {
          return;
        }
        if (!message || typeof message !== 'object') return;
        if (message.typ === 'alarm' && message.alarm && message.alarm.id) this.lastId = str(message.alarm.id);
        this.onMessage(message);
      };
      socket.onclose = () => {
        if (this.socket !== socket) return;
        this.socket = null;
        this.retry();
      };
    }

    retry() {
      const wait = this.delay;
      this.delay = Math.min(this.delay * 2, 30000);
      this.onState('getrennt', wait);
      this.timer = setTimeout(() => this.start(), wait);
    }

    reconnectNow() {
      if (this.socket) return;
      this.delay = 1000;
      this.start();
    }
  }

  // The program's connection to the alarm server, in words.
  const PHASES = {
    connected: 'verbunden',
    connecting: 'verbindet',
    'logging in': 'meldet sich an',
    'waiting to retry': 'neuer Versuch folgt',
    disconnected: 'nicht verbunden',
    stopped: 'getrennt',
  };

  function phaseText(phase) {
    return PHASES[str(phase)] || str(phase);
  }

  function phaseOk(phase) {
    return str(phase) === 'connected' || str(phase) === 'verbunden';
  }

  // The status line of every page: live feed, server and self-test.
  function renderConnection(node, liveState, retryMs, status) {
    clear(node);
    if (liveState !== 'verbunden') {
      node.className = 'connection bad';
      const wait = retryMs ? ` – neuer Versuch in ${Math.round(retryMs / 1000)} s` : '';
      node.appendChild(el('span', null, liveState === 'verbinde'
        ? 'Verbinde mit dem Programm …' : `Keine Verbindung zum Programm${wait}`));
      return;
    }
    if (!status) {
      node.className = 'connection';
      node.appendChild(el('span', null, 'Verbunden'));
      return;
    }
    const ok = phaseOk(status.phase);
    node.className = ok ? 'connection ok' : 'connection bad';
    let line = `Server ${str(status.server)}: ${phaseText(status.phase)}`.replace('Server : ', 'Server: ');
    if (status.ersatzserver === true) line += ' (Ersatzserver)';
    else if (typeof status.ersatzserver === 'string' && status.ersatzserver) line += ` (Ersatzserver ${status.ersatzserver})`;
    node.appendChild(el('span', null, line));
  }

  function renderWarnings(node, status) {
    clear(node);
    const test = status && status.selbsttest;
    const warnings = test && Array.isArray(test.warnungen) ? test.warnungen : [];
    node.hidden = warnings.length === 0 && !(test && test.ok === false);
    if (node.hidden) return;
    node.appendChild(el('strong', null, 'Selbsttest:'));
    const list = el('ul');
    for (const w of warnings) list.appendChild(el('li', null, str(w)));
    if (warnings.length === 0) list.appendChild(el('li', null, 'nicht bestanden'));
    node.appendChild(list);
  }

  return {
    el, clear, str, getJson, post, code, kindClass, title, kindName, statusText, text, time, newestFirst, clockText,
    dateText, alarmTimeText, agoText, Live, phaseText, renderConnection, renderWarnings,
  };
})();

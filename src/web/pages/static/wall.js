// The wall display: the newest alarm large, the open alarms with their acknowledgement, the
// last 20 alarms, clock, connection and self-test; kept current by the live feed.
'use strict';

(() => {
  const RECENT = 20;
  const { el, clear, str } = LW;
  const alarms = [];            // newest first, at most RECENT
  const seen = new Set();
  let open = [];
  let status = null;
  let liveState = 'verbinde';
  let retryMs = 0;

  const $ = (id) => document.getElementById(id);

  const kindClass = (alarm) => LW.kindClass(alarm.type);

  function add(alarm) {
    if (!alarm || !alarm.id || seen.has(alarm.id)) return false;
    seen.add(alarm.id);
    alarms.push(alarm);
    alarms.sort(LW.newestFirst);
    while (alarms.length > RECENT) seen.delete(alarms.pop().id);
    return true;
  }

  function renderLatest() {
    const node = $('latest');
    clear(node);
    const alarm = alarms[0];
    if (!alarm) {
      node.className = 'latest empty';
      node.appendChild(el('p', 'none', 'Noch kein Alarm empfangen'));
      return;
    }
    node.className = `latest ${kindClass(alarm)}${alarm.duplicate ? ' duplicate' : ''}`;
    node.dataset.id = str(alarm.id);
    const head = el('div', 'latest-head',
      undefined,
      el('span', 'kind', LW.kindName(alarm.type)),
      el('span', 'latest-code', LW.code(alarm)),
      alarm.duplicate ? el('span', 'repeat', 'Wiederholung') : null);
    node.appendChild(head);
    node.appendChild(el('div', 'latest-title', LW.title(alarm)));
    const status = LW.statusText(alarm);
    if (status) node.appendChild(el('div', 'latest-status', status));
    const text = LW.text(alarm);
    if (text) node.appendChild(el('div', 'latest-text', text));
    node.appendChild(el('div', 'latest-time', undefined,
      el('span', 'at', LW.alarmTimeText(alarm.timestamp, true)),
      el('span', 'ago', LW.agoText(alarm.timestamp, new Date()))));
  }

  function renderRecent() {
    const body = $('recent');
    clear(body);
    for (const alarm of alarms) {
      const row = el('tr', kindClass(alarm));
      row.dataset.id = str(alarm.id);
      row.appendChild(el('td', 'time', LW.alarmTimeText(alarm.timestamp, false)));
      row.appendChild(el('td', undefined, undefined, el('span', 'kind', LW.kindName(alarm.type))));
      const name = el('td', 'name', LW.title(alarm));
      if (alarm.description) name.appendChild(el('span', 'code', LW.code(alarm)));
      row.appendChild(name);
      row.appendChild(el('td', 'status', LW.statusText(alarm, true)));
      row.appendChild(el('td', 'text', LW.text(alarm)));
      body.appendChild(row);
    }
  }

  async function acknowledge(button, id) {
    button.disabled = true;
    button.textContent = 'Wird quittiert …';
    try {
      await LW.post(`/api/alarme/${encodeURIComponent(id)}/quittieren`);
      open = open.filter((o) => str(o.id) !== id);
      renderOpen();
    } catch (e) {
      button.disabled = false;
      button.textContent = 'Quittieren fehlgeschlagen – erneut';
    }
  }

  function renderOpen() {
    const list = $('open-list');
    clear(list);
    for (const o of open) {
      const id = str(o.id);
      const item = el('li', `open-item ${LW.kindClass(o.art)}`);
      item.dataset.id = id;
      const about = el('div', 'open-about', undefined,
        el('span', 'open-time', LW.alarmTimeText(o.zeit, false) || str(o.zeit)),
        el('span', 'open-name', str(o.name)));
      if (o.text) about.appendChild(el('span', 'open-text', str(o.text)));
      item.appendChild(about);
      const button = el('button', 'ack', 'Quittieren');
      button.type = 'button';
      button.addEventListener('click', () => acknowledge(button, id));
      item.appendChild(button);
      list.appendChild(item);
    }
    $('open-none').hidden = open.length > 0;
  }

  // The probe alarm asks once more on the button itself (no dialog on a wall screen): the
  // second click within a few seconds raises it.
  function probeButton() {
    const button = $('probe');
    const info = $('probe-info');
    let armed = null;
    const disarm = () => {
      clearTimeout(armed);
      armed = null;
      button.textContent = 'Probealarm auslösen';
      button.classList.remove('armed');
    };
    button.addEventListener('click', async () => {
      if (!armed) {
        button.textContent = 'Wirklich Probealarm auslösen?';
        button.classList.add('armed');
        armed = setTimeout(disarm, 5000);
        return;
      }
      disarm();
      button.disabled = true;
      info.textContent = 'Probealarm wird ausgelöst …';
      try {
        await LW.post('/api/probealarm');
        info.textContent = `Probealarm ausgelöst um ${LW.clockText(new Date())}`;
      } catch (e) {
        info.textContent = 'Probealarm fehlgeschlagen';
      }
      button.disabled = false;
    });
  }

  function renderStatus() {
    LW.renderConnection($('connection'), liveState, retryMs, status);
    LW.renderWarnings($('warnings'), status);
  }

  function setStatus(s) {
    status = s;
    open = Array.isArray(s.offen) ? s.offen : [];
    renderStatus();
    renderOpen();
  }

  function tick() {
    const now = new Date();
    $('clock').textContent = LW.clockText(now);
    $('date').textContent = LW.dateText(now);
    const ago = document.querySelector('#latest .ago');
    if (ago && alarms[0]) ago.textContent = LW.agoText(alarms[0].timestamp, now);
  }

  async function loadRecent() {
    try {
      const list = await LW.getJson(`/api/alarme?max=${RECENT}`);
      if (Array.isArray(list)) for (const alarm of list) add(alarm);
    } catch (e) {
      // Shown as the connection state; read again once the feed stands.
    }
  }

  async function refreshStatus() {
    try {
      setStatus(await LW.getJson('/api/status'));
    } catch (e) {
      // The live feed brings the next status; the line shows the feed's state meanwhile.
    }
  }

  function onMessage(message) {
    if (message.typ === 'alarm') {
      if (add(message.alarm)) {
        renderLatest();
        renderRecent();
      }
    } else if (message.typ === 'quittiert') {
      open = open.filter((o) => str(o.id) !== str(message.id));
      renderOpen();
    } else if (message.typ === 'status') {
      setStatus(message);
    }
  }

  async function start() {
    probeButton();
    tick();
    setInterval(tick, 1000);
    await loadRecent();
    const lastId = alarms[0] ? str(alarms[0].id) : '';
    renderLatest();
    renderRecent();
    await refreshStatus();
    const live = new LW.Live({
      lastId,
      onMessage,
      onState: (state, wait) => {
        liveState = state;
        retryMs = wait || 0;
        renderStatus();
      },
      // After a reconnect the list is read again as well: the feed resumes after the last
      // alarm, and this also fills a page that opened while the program was away.
      onOpen: (again) => {
        refreshStatus();
        if (again || alarms.length === 0) loadRecent().then(() => { renderLatest(); renderRecent(); });
      },
      onStatus: setStatus,
    });
    live.start();
  }

  document.addEventListener('DOMContentLoaded', start);
})();

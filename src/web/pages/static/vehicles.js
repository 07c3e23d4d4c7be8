// The vehicle board: a tile per vehicle with its last status, coloured by its group. An FMS
// status from the vehicle in the live feed updates its tile at once; the board is read again
// from the program after each reconnect and after each change, so that the program's grouping
// holds.
'use strict';

(() => {
  const { el, clear, str } = LW;
  const GROUPS = ['frei', 'einsatz', 'aus', 'sprechwunsch', 'sonst'];
  let vehicles = [];
  let status = null;
  let liveState = 'verbinde';
  let retryMs = 0;
  let reloadTimer = null;

  const $ = (id) => document.getElementById(id);

  // Only until the program's own answer arrives: the usual meaning of the FMS digits.
  function guessGroup(s) {
    if (s === '1' || s === '2') return 'frei';
    if (['3', '4', '7', '8'].includes(s)) return 'einsatz';
    if (s === '6') return 'aus';
    if (s === '0' || s === '5') return 'sprechwunsch';
    return 'sonst';
  }

  function tile(v) {
    const group = GROUPS.includes(v.gruppe) ? v.gruppe : 'sonst';
    const node = el('li', `tile tile-${group}`);
    node.dataset.kennung = str(v.kennung);
    node.appendChild(el('div', 'tile-name', str(v.name) || str(v.kennung)));
    if (v.name) node.appendChild(el('div', 'tile-code', str(v.kennung)));
    node.appendChild(el('div', 'tile-status', undefined,
      el('span', 'tile-digit', str(v.status)),
      el('span', 'tile-text', str(v.statusText))));
    const since = LW.time(v.seit);
    node.appendChild(el('div', 'tile-since', since ? `seit ${LW.alarmTimeText(v.seit, !sameDay(since))}` : ''));
    return node;
  }

  function sameDay(t) {
    const now = new Date();
    return t.getFullYear() === now.getFullYear() && t.getMonth() === now.getMonth() && t.getDate() === now.getDate();
  }

  function render() {
    const board = $('board');
    clear(board);
    for (const v of vehicles) board.appendChild(tile(v));
    $('board-none').hidden = vehicles.length > 0;
  }

  function renderStatus() {
    LW.renderConnection($('connection'), liveState, retryMs, status);
    LW.renderWarnings($('warnings'), status);
  }

  async function reload() {
    try {
      const list = await LW.getJson('/api/fahrzeuge');
      if (Array.isArray(list)) {
        vehicles = list;
        render();
      }
    } catch (e) {
      // The connection line says the program is away; the board keeps what it showed.
    }
  }

  function reloadSoon() {
    clearTimeout(reloadTimer);
    reloadTimer = setTimeout(reload, 500);
  }

  function onAlarm(alarm) {
    if (alarm.type !== 'fms' || alarm.direction !== '0') return;
    const kennung = str(alarm.fms);
    let v = vehicles.find((x) => str(x.kennung) === kennung);
    if (!v) {
      v = { kennung, name: str(alarm.description) };
      vehicles.push(v);
    }
    v.status = str(alarm.status);
    v.statusText = str(alarm.statusText);
    v.seit = str(alarm.timestamp);
    v.gruppe = guessGroup(v.status);
    render();
    reloadSoon();
  }

  function tick() {
    const now = new Date();
    $('clock').textContent = LW.clockText(now);
    $('date').textContent = LW.dateText(now);
  }

  async function start() {
    tick();
    setInterval(tick, 1000);
    await reload();
    try {
      status = await LW.getJson('/api/status');
    } catch (e) {
      status = null;
    }
    renderStatus();
    const live = new LW.Live({
      onMessage: (message) => {
        if (message.typ === 'alarm' && message.alarm) onAlarm(message.alarm);
        else if (message.typ === 'status') {
          status = message;
          renderStatus();
        }
      },
      onState: (state, wait) => {
        liveState = state;
        retryMs = wait || 0;
        renderStatus();
      },
      onStatus: (s) => {
        status = s;
        renderStatus();
      },
      onOpen: (again) => {
        if (again) reload();
        LW.getJson('/api/status').then((s) => { status = s; renderStatus(); }, () => {});
      },
    });
    live.start();
  }

  document.addEventListener('DOMContentLoaded', start);
})();

// The history: the filters of the history window, a table that pages back in time and the
// CSV export of every match, built here from the JSON in the format of leitwerk --format csv.
'use strict';

const LWHistory = (() => {
  const PAGE = 100;
  const EXPORT_PAGE = 500;
  const { el, clear, str } = LW;

  // A field as the program's CSV writes it: a leading = + - @ gets an apostrophe, so that a
  // spreadsheet never runs an alarm text as a formula; quoted where it holds ; " or a line
  // break.
  function csvField(value) {
    let v = str(value);
    if (v !== '' && '=+-@'.includes(v[0])) v = `'${v}`;
    if (!/[;"\r\n]/.test(v)) return v;
    return `"${v.replace(/"/g, '""')}"`;
  }

  function kennung(alarm) {
    if (alarm.type === 'pocsag') {
      const sub = ['A', 'B', 'C', 'D'].includes(alarm.functionChar) ? alarm.functionChar : '';
      return str(alarm.ric) + sub;
    }
    return LW.code(alarm);
  }

  function statusField(alarm) {
    if (alarm.type === 'fms') return str(alarm.statusText) || str(alarm.status);
    return '';
  }

  function csvLine(alarm) {
    return [str(alarm.id), LW.alarmTimeText(alarm.timestamp, true), str(alarm.type), kennung(alarm),
      str(alarm.description), statusField(alarm), LW.text(alarm)].map(csvField).join(';') + '\r\n';
  }

  function csv(alarms) {
    return '\uFEFFid;zeit;art;kennung;name;status;text\r\n' + alarms.map(csvLine).join('');
  }

  // A datetime-local value in the browser's zone as ISO 8601 with its offset, as the
  // timestamps are.
  function isoOf(local) {
    if (!local) return '';
    const t = new Date(local);
    if (Number.isNaN(t.getTime())) return '';
    const two = (n) => String(Math.abs(n)).padStart(2, '0');
    const off = -t.getTimezoneOffset();
    const sign = off >= 0 ? '+' : '-';
    return `${t.getFullYear()}-${two(t.getMonth() + 1)}-${two(t.getDate())}T${two(t.getHours())}:` +
      `${two(t.getMinutes())}:${two(t.getSeconds())}${sign}${two(Math.floor(Math.abs(off) / 60))}:${two(Math.abs(off) % 60)}`;
  }

  function readFilter() {
    const $ = (id) => document.getElementById(id).value.trim();
    return { von: isoOf($('von')), bis: isoOf($('bis')), art: $('art'), kennung: $('kennung'), suche: $('suche') };
  }

  // Spaces as %20, not '+': a '+' stays a '+' on the program's side.
  function query(filter, max, before) {
    const values = { von: filter.von, bis: before || filter.bis, art: filter.art, kennung: filter.kennung,
      suche: filter.suche, max: String(max) };
    const parts = Object.entries(values).filter(([, v]) => v)
      .map(([k, v]) => `${k}=${encodeURIComponent(v)}`);
    return `/api/alarme?${parts.join('&')}`;
  }

  // One result, loaded page by page backwards: the next page ends at the oldest time shown
  // (inclusive, so the rows of that second come again and are dropped by their id; the page
  // is made larger by that many so that it always brings new ones).
  class Pager {
    constructor(filter, pageSize) {
      this.filter = filter;
      this.pageSize = pageSize;
      this.rows = [];
      this.ids = new Set();
      this.done = false;
    }

    async next() {
      if (this.done) return [];
      const oldest = this.rows.length ? this.rows[this.rows.length - 1].timestamp : '';
      const sameSecond = oldest ? this.rows.filter((r) => r.timestamp === oldest).length : 0;
      const max = this.pageSize + sameSecond;
      const list = await LW.getJson(query(this.filter, max, oldest));
      const fresh = (Array.isArray(list) ? list : []).filter((a) => a && a.id && !this.ids.has(a.id));
      for (const a of fresh) {
        this.ids.add(a.id);
        this.rows.push(a);
      }
      if (!Array.isArray(list) || list.length < max || fresh.length === 0) this.done = true;
      return fresh;
    }
  }

  let pager = null;

  function row(alarm) {
    const tr = el('tr', LW.kindClass(alarm.type));
    tr.dataset.id = str(alarm.id);
    tr.appendChild(el('td', 'time', LW.alarmTimeText(alarm.timestamp, true)));
    tr.appendChild(el('td', undefined, undefined, el('span', 'kind', LW.kindName(alarm.type))));
    tr.appendChild(el('td', 'code', kennung(alarm)));
    tr.appendChild(el('td', 'name', str(alarm.description)));
    tr.appendChild(el('td', 'status', LW.statusText(alarm, true)));
    tr.appendChild(el('td', 'text', LW.text(alarm)));
    return tr;
  }

  function info(text) {
    document.getElementById('info').textContent = text;
  }

  async function more() {
    const button = document.getElementById('more');
    button.disabled = true;
    try {
      const fresh = await pager.next();
      const body = document.getElementById('rows');
      for (const a of fresh) body.appendChild(row(a));
      info(pager.rows.length === 0 ? 'Keine Treffer' : `${pager.rows.length} Treffer${pager.done ? '' : ' geladen'}`);
    } catch (e) {
      info(`Verlauf nicht lesbar: ${e.message}`);
    }
    button.disabled = false;
    button.hidden = pager.done;
  }

  async function search() {
    pager = new Pager(readFilter(), PAGE);
    clear(document.getElementById('rows'));
    info('Suche …');
    await more();
  }

  async function exportCsv() {
    const button = document.getElementById('export');
    button.disabled = true;
    const all = new Pager(readFilter(), EXPORT_PAGE);
    try {
      while (!all.done) {
        await all.next();
        info(`Export: ${all.rows.length} Alarme gelesen …`);
      }
      // Oldest first, as leitwerk --verlauf writes it.
      const blob = new Blob([csv(all.rows.slice().reverse())], { type: 'text/csv;charset=utf-8' });
      const link = el('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'verlauf.csv';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      info(`Export: ${all.rows.length} Alarme in verlauf.csv`);
    } catch (e) {
      info(`Export fehlgeschlagen: ${e.message}`);
    }
    button.disabled = false;
  }

  function start() {
    document.getElementById('filter').addEventListener('submit', (event) => {
      event.preventDefault();
      search();
    });
    document.getElementById('more').addEventListener('click', more);
    document.getElementById('export').addEventListener('click', exportCsv);
    search();
  }

  document.addEventListener('DOMContentLoaded', start);
  return { csv, csvField, Pager };
})();

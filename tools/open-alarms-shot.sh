#!/usr/bin/env bash
# The picture of the dialog "Offene Alarme" for the README: the real client with its window
# under Xvfb against leitwerk-sim, which sends three alarms of rules with quittieren=ja; once
# the dialog is up, the screen is photographed.
# Usage: tools/open-alarms-shot.sh [OUT.png]   (default: docs/open-alarms.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/open-alarms.png}")"
work="$(mktemp -d)"
trap 'kill -TERM ${sim:-} 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$root"/examples/zvei.csv "$root"/examples/poc.csv "$root"/examples/fms.csv "$work/"
cat >"$work/alarme.csv" <<'RULES'
art;muster;text;ton;hinweis;vorne;befehl;quittieren
zvei;*;;;;ja;;ja
pocsag;*;;;;ja;;ja
RULES
hex() { "$root/build/leitwerk-sim" --hex "$1"; }
{
    echo "wait 1500"
    echo "send 300:2010-12-13 2 12345 1"
    echo "wait 700"
    echo "send 320:2010-12-13 1 1234567 1 $(hex 'B3 Wohnungsbrand, Hauptstra\xDFe 12, Person im 2. OG')"
    echo "wait 700"
    echo "send 300:2010-12-13 2 23456 2"
} >"$work/script.txt"
"$root/build/leitwerk-sim" --port 0 --script "$work/script.txt" >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
for _ in $(seq 50); do grep -q '^PORT ' "$work/sim.out" && break; sleep 0.1; done
port=$(awk '/^PORT /{print $2; exit}' "$work/sim.out")
[[ -n "$port" ]] || { echo "Der Simulator meldet keinen Port: $(cat "$work/sim.err")" >&2; exit 1; }
. "$root/tools/sim-telnet-ini.sh"
sim_telnet_ini OFFEN "$port" >"$work/telnet.ini"
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1000x620x24" bash -c '
    "$0" --config "$1" & pid=$!
    for _ in $(seq 100); do xwininfo -root -tree | grep -q "\"Offene Alarme\"" && break; sleep 0.1; done
    sleep 2.5
    id=$(xwininfo -name "Offene Alarme" | awk "/Window id:/{print \$4}")
    import -window "$id" "$2"
    kill -TERM $pid; wait $pid || true
' "$root/build/leitwerk" "$work" "$out"
echo "$out"

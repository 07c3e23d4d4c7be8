#!/usr/bin/env bash
# The pictures of the window "Verlauf" and its tab "Statistik" for the README, over alarms the
# simulator sent: the client runs without a window against leitwerk-sim on days spread over the
# last month (its clock set to each day by faketime, Debian package faketime; the timers keep
# real time), each day a different share of a round of alarms with the example names; then
# leitwerk-history-shot photographs the window over that store under Xvfb.
# Usage: tools/history-shot.sh [OUT_DIR]   (default: docs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs}")"
# The library itself rather than the faketime command, which would stand between this script
# and the client's signals. The multithreaded variant: the client has threads.
faketime_lib=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketimeMT\.so' | head -n 1 || true)
[[ -n "$faketime_lib" ]] || { echo "libfaketime fehlt: apt-get install faketime" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cp "$root"/examples/*.csv "$work/"
hex() { "$root/build/leitwerk-sim" --hex "$1"; }
# One round of a day: ZVEI loops, a vehicle's statuses through a mission, pager texts.
round=(
    "send 300:2010-12-13 2 12345 1"
    "send 310:2010-12-13 1 65421234 3   0 0"
    "send 320:2010-12-13 1 1234567 1 $(hex 'B3 Wohnungsbrand, Hauptstra\xDFe 12')"
    "send 310:2010-12-13 1 65421240 3   0 0"
    "send 300:2010-12-13 2 23456 2"
    "send 310:2010-12-13 1 65421234 4   0 0"
    "send 310:2010-12-13 1 65421240 4   0 0"
    "send 320:2010-12-13 2 7654321 3 $(hex 'TH1 Baum auf Stra\xDFe, Waldweg Nord')"
    "send 310:2010-12-13 1 65421235 3   0 0"
    "send 300:2010-12-13 1 54321 3"
    "send 310:2010-12-13 1 65421240 8   0 0"
    "send 310:2010-12-13 1 65421234 1   0 0"
    "send 320:2010-12-13 1 1234567 0 $(hex 'Probealarm')"
    "send 310:2010-12-13 1 65421235 2   0 0"
    "send 310:2010-12-13 1 65421234 2   0 0"
    "send 310:2010-12-13 1 65421240 2   0 0"
    "send 300:2010-12-13 2 91234 1"
)
. "$root/tools/sim-telnet-ini.sh"
day_index=0
for back in 29 28 26 25 23 21 20 19 16 14 13 12 9 7 6 5 2 1 0; do
    count=$(( 5 + (day_index * 7) % ${#round[@]} ))
    day_index=$((day_index + 1))
    {
        echo "wait 500"
        for ((i = 0; i < count; i++)); do
            echo "${round[i % ${#round[@]}]}"
            echo "wait 150"
        done
        echo "wait 1000"
    } >"$work/script.txt"
    "$root/build/leitwerk-sim" --port 0 --script "$work/script.txt" --exit-after-script \
        >"$work/sim.out" 2>>"$work/sim.err" &
    sim=$!
    for _ in $(seq 50); do grep -q '^PORT ' "$work/sim.out" && break; sleep 0.1; done
    port=$(awk '/^PORT /{print $2; exit}' "$work/sim.out")
    sim_telnet_ini VERLAUF "$port" >"$work/telnet.ini"
    start="$(date -d "-$back days" '+%Y-%m-%d') $(printf '%02d:%02d:00' $((7 + day_index % 12)) $((day_index * 13 % 60)))"
    if ((back == 0)); then
        start="$(date -d '-1 hour' '+%Y-%m-%d %H:%M:%S')"  # today: before now
    fi
    LD_PRELOAD="$faketime_lib" FAKETIME="@$start" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        "$root/build/leitwerk" --config "$work" --ohne-fenster >/dev/null 2>&1 &
    client=$!
    # The simulator ends after its script; a day that hangs is cut short.
    for _ in $(seq 300); do kill -0 "$sim" 2>/dev/null || break; sleep 0.1; done
    kill -TERM "$sim" "$client" 2>/dev/null || true
    wait "$sim" "$client" || true
done
echo "$("$root/build/leitwerk" --config "$work" --verlauf --format csv | tail -n +2 | wc -l) Alarme im Verlauf"
xvfb-run -a -s "-screen 0 1280x800x24" "$root/build/tools/leitwerk-history-shot" "$work" \
    "$out/history-window.png" "$out/history-statistics.png"

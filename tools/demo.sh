#!/usr/bin/env bash
# Demo without a radio receiver: builds, starts the simulator with tools/scripts/demo.txt on
# 127.0.0.1:9333 and the client connected to it, in its own folder build/demo (telnet.ini,
# AW.dat, the example name files). The demo's telnet.ini carries the simulator's test login (wache1/geheim) in
# line 5, which only the demo does. Ends both when the window is closed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
demo="$root/build/demo"
mkdir -p "$demo"
cp "$root/build/leitwerk" "$root/build/blaulicht.ico" "$demo/"
# The made-up names of examples/, so that the alarms show them.
cp "$root"/examples/*.csv "$demo/"
. "$root/tools/sim-telnet-ini.sh"
sim_telnet_ini DEMO 9333 >"$demo/telnet.ini"
"$root/build/leitwerk-sim" --port 9333 --script "$root/tools/scripts/demo.txt" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
cd "$demo"
./leitwerk "$@"

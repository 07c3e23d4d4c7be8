#!/usr/bin/env bash
# Demo without a radio receiver: builds, starts the simulator with tools/scripts/demo.txt on a
# free port of 127.0.0.1 (the one it reports), and the client connected to it, in its own
# folder build/demo (telnet.ini, AW.dat, the example name files and leitwerk.ini). The demo's
# telnet.ini carries the simulator's test login (wache1/geheim) in line 5, which only the demo
# does. The client starts only once the simulator listens, on the port that simulator took, so
# it never logs in to another program. Ends both when the window is closed.
# LW_DEMO_DIR: another folder than build/demo; LW_DEMO_NO_SETUP=1 with LW_BUILD_DIR: the
# programs are built already, there (the test of this script).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ "${LW_DEMO_NO_SETUP:-0}" = 1 ] || (cd "$root" && tools/setup.sh)
build="${LW_BUILD_DIR:-$root/build}"
demo="${LW_DEMO_DIR:-$build/demo}"
mkdir -p "$demo"
cp "$build/leitwerk" "$build/blaulicht.ico" "$demo/"
# The made-up names of examples/, so that the alarms show them; leitwerk.ini only the first
# time, so that changes made in the demo stay.
cp "$root"/examples/*.csv "$demo/"
[ -e "$demo/leitwerk.ini" ] || cp "$root/examples/leitwerk.ini" "$demo/"

# The simulator picks a free port and says which on its first line.
ports="$demo/simulator.port"
log="$demo/simulator.log"
rm -f "$ports"
"$build/leitwerk-sim" --port 0 --script "$root/tools/scripts/demo.txt" >"$ports" 2>"$log" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
port=""
for _ in $(seq 100); do
    if ! kill -0 "$sim" 2>/dev/null; then
        break
    fi
    port=$(sed -n 's/^PORT \([0-9][0-9]*\)$/\1/p' "$ports" 2>/dev/null | head -n 1)
    [ -n "$port" ] && break
    sleep 0.1
done
if [ -z "$port" ] || ! kill -0 "$sim" 2>/dev/null; then
    echo "demo.sh: Der Simulator (leitwerk-sim) lauscht nicht - der Client wird nicht" \
        "gestartet. Meldungen des Simulators: $log" >&2
    cat "$log" >&2 || true
    exit 1
fi
echo "demo.sh: Simulator lauscht auf 127.0.0.1:$port (Anmeldung wache1/geheim)."

. "$root/tools/sim-telnet-ini.sh"
sim_telnet_ini DEMO "$port" >"$demo/telnet.ini"
cd "$demo"
./leitwerk "$@"

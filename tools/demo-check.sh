#!/usr/bin/env bash
# The test of tools/demo.sh: runs it without a display in a temporary folder, waits until the
# client has logged an alarm of the demo script from the port the simulator reported, then
# ends it. Bounded: 30 s at most. tools/demo-check.sh [BUILD_DIR] (default build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder=$(mktemp -d)
out="$folder/demo.out"
export LW_BUILD_DIR="${1:-$root/build}" LW_DEMO_DIR="$folder/demo" LW_DEMO_NO_SETUP=1
export QT_QPA_PLATFORM=offscreen
setsid bash "$root/tools/demo.sh" >"$out" 2>&1 &
group=$!
cleanup() {
    kill -TERM -- "-$group" 2>/dev/null || true
    sleep 0.5
    kill -KILL -- "-$group" 2>/dev/null || true
    rm -rf "$folder"
}
trap cleanup EXIT
for _ in $(seq 300); do
    grep -q "Sirenenalarm" "$LW_DEMO_DIR/AW.dat" 2>/dev/null && break
    sleep 0.1
done
fail() {
    echo "demo-check: $1" >&2
    cat "$out" >&2
    exit 1
}
grep -q "Sirenenalarm" "$LW_DEMO_DIR/AW.dat" 2>/dev/null || fail "no alarm in AW.dat within 30 s"
port=$(sed -n 's/^demo.sh: Simulator lauscht auf 127.0.0.1:\([0-9]*\) .*/\1/p' "$out")
[ -n "$port" ] || fail "demo.sh did not say where the simulator listens"
# Line 3 of telnet.ini: the port the simulator reported, not a fixed one.
configured=$(sed -n '3s/^\([0-9]*\) .*/\1/p' "$LW_DEMO_DIR/telnet.ini")
[ "$configured" = "$port" ] || fail "telnet.ini names port '$configured', the simulator $port"
cmp -s "$root/examples/leitwerk.ini" "$LW_DEMO_DIR/leitwerk.ini" ||
    fail "leitwerk.ini of examples/ was changed by the start"
echo "demo-check: ok (port $port)"

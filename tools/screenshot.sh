#!/usr/bin/env bash
# Takes a screenshot of the real window under Xvfb: tools/screenshot.sh OUT.png [seconds]
# Runs build/leitwerk in the current folder (telnet.ini is read beside the program).
set -euo pipefail
out=$(realpath -m "$1")
wait_s=${2:-2}
bin=$(realpath "$(dirname "$0")/../build/leitwerk")
xvfb-run -a -s "-screen 0 420x360x24" bash -c '
    "$0" & pid=$!
    for _ in $(seq 50); do xwininfo -root -tree | grep -q "Freeware okapi" && break; sleep 0.1; done
    sleep "$2"
    import -window root "$1"
    kill -TERM $pid; wait $pid || true
' "$bin" "$out" "$wait_s"

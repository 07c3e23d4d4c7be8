#!/usr/bin/env bash
# Takes a screenshot of the real window under Xvfb: tools/screenshot.sh OUT.png [seconds] [scale]
# Runs build/leitwerk (or the program named in LW_CLIENT) in the current folder (telnet.ini is
# read beside the program). scale: the window's QT_SCALE_FACTOR (default 1); the screen grows
# with it.
set -euo pipefail
out=$(realpath -m "$1")
wait_s=${2:-2}
scale=${3:-1}
bin=$(realpath "${LW_CLIENT:-$(dirname "$0")/../build/leitwerk}")
screen=$(awk -v s="$scale" 'BEGIN { printf "%dx%dx24", 420 * s, 360 * s }')
QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 $screen" bash -c '
    "$0" & pid=$!
    for _ in $(seq 50); do xwininfo -root -tree | grep -q "Freeware okapi" && break; sleep 0.1; done
    sleep "$2"
    import -window root "$1"
    kill -TERM $pid; wait $pid || true
' "$bin" "$out" "$wait_s"

#!/usr/bin/env bash
# Takes a screenshot of the first-run question under Xvfb: tools/first-run-screenshot.sh OUT.png
# Starts build/leitwerk (or LW_CLIENT) on an empty settings folder, so that it asks whether to
# set up the connection, and photographs the box.
set -euo pipefail
out=$(realpath -m "$1")
bin=$(realpath "${LW_CLIENT:-$(dirname "$0")/../build/leitwerk}")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
xvfb-run -a -s "-screen 0 440x380x24" bash -c '
    "$0" --config "$2" & pid=$!
    for _ in $(seq 50); do xwininfo -root -tree | grep -q "\"INFO\"" && break; sleep 0.1; done
    sleep 1
    import -window root "$1"
    kill -TERM $pid; wait $pid || true
' "$bin" "$out" "$folder"

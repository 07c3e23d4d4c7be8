#!/usr/bin/env bash
# Sets everything up, builds and starts the client in build/: telnet.ini beside the program,
# AW.dat and blaulicht.ico in build/ as the working directory. Without a display the client
# says in one line how to run it (xvfb-run or QT_QPA_PLATFORM=offscreen).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
cd "$root/build"
exec ./leitwerk "$@"

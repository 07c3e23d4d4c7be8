#!/usr/bin/env bash
# Sets everything up, builds and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
cd "$root"

# The fast set first (label unit: pure functions, no event loop), then everything else
# (component, keyring, end-to-end), then the soak run, so that a broken function fails in
# seconds.
ctest --test-dir build --output-on-failure -j2 --timeout 300 -L '^unit$'
ctest --test-dir build --output-on-failure -j2 --timeout 300 -LE '^(unit|soak)$'
# The soak run holds the client's reconnect times to a bound: alone, so that a browser or a
# database started by a test beside it does not take the machine's time.
ctest --test-dir build --output-on-failure --timeout 600 -L '^soak$'

# Fuzzing of the pure libraries (five targets, 45 s each), the unit and component tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build checks (every
# file against the Qt headers with MinGW-w64, the Qt-free libraries' unit tests under wine),
# the desktop entry and metainfo, and the Debian package made from build/ (installed, started
# and removed again). All run even when one fails, so that one run shows every failure.
status=0
LW_FUZZ_SECONDS="${LW_FUZZ_SECONDS:-45}" "$root/tools/fuzz.sh" || status=1
"$root/tools/sanitize.sh" || status=1
"$root/tools/windows-check.sh" || status=1
"$root/tools/validate-desktop.sh" || status=1
"$root/tools/package-check.sh" || status=1
exit "$status"

#!/usr/bin/env bash
# Sets everything up, builds and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
cd "$root"
ctest --test-dir build --output-on-failure -j2 --timeout 300

# Fuzzing of the pure libraries (four targets, a minute each) and the unit and component tests
# under AddressSanitizer and UndefinedBehaviorSanitizer. Both run even when the first fails,
# so that one run shows every failure.
status=0
"$root/tools/fuzz.sh" || status=1
"$root/tools/sanitize.sh" || status=1
exit "$status"

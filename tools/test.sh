#!/usr/bin/env bash
# Sets everything up, builds and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
cd "$root"
ctest --test-dir build --output-on-failure -j2 --timeout 300

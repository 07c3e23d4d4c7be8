#!/usr/bin/env bash
# The soak run: the built client against leitwerk-chaos misbehaving at random.
#   tools/soak.sh [SECONDS]   (150 unless given; LW_SOAK_SEED repeats a run; LW_BUILD_DIR: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LW_BUILD_DIR:-$root/build}"
export LW_SOAK_SECONDS="${1:-${LW_SOAK_SECONDS:-150}}"
cmake --build "$build" --target leitwerk leitwerk-chaos e2e_soak_tests
ctest --test-dir "$build" -L soak --output-on-failure --verbose

#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (leak checks on) into
# build-asan and runs the unit and component tests; any sanitizer report fails its test.
# The end-to-end suite (tests/e2e: client and simulator as processes on timers) is left to the
# normal build; LW_SANITIZE_E2E=1 runs it here too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"

cmake -S "$root" -B "$build" -DLW_SANITIZE=ON -DLW_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null
cmake --build "$build" -j2

# Only third-party code may be suppressed, and only code that never calls back into ours:
# fontconfig keeps its font cache until the process ends.
suppressions="$build/lsan.supp"
cat >"$suppressions" <<'SUPP'
leak:libfontconfig.so
SUPP

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

exclude=()
if [ "${LW_SANITIZE_E2E:-0}" != 1 ] && [ -f "$build/tests/e2e/CTestTestfile.cmake" ]; then
    # The tests of one folder, by exact name (gtest names carry no mark of their folder).
    names="$(ctest --test-dir "$build/tests/e2e" -N | sed -n 's/^ *Test *#[0-9]*: //p' |
        sed 's/[][\\.*^$()+?|]/\\&/g' | paste -sd '|')"
    [ -n "$names" ] && exclude=(-E "^($names)\$")
fi

ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 -LE '^(E2E|e2e)$' "${exclude[@]}"

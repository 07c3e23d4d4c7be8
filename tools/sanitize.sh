#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (leak checks on) into
# build-asan and runs the unit and component tests (by label); any sanitizer report fails its
# test. The end-to-end suite (label e2e: client and simulator as processes on timers) is left
# to the normal build; LW_SANITIZE_E2E=1 runs it here too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"

cmake -S "$root" -B "$build" -DLW_SANITIZE=ON -DLW_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null
cmake --build "$build" -j2

# The configure step writes the leak suppressions (third-party code only) beside the build.
suppressions="$build/lsan.supp"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

labels='^(unit|component)$'
[ "${LW_SANITIZE_E2E:-0}" = 1 ] && labels='^(unit|component|e2e)$'
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 -L "$labels"

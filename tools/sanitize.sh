#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer (leak checks on) into build-asan
# and runs the unit and component tests (by label); any sanitizer report fails its test. The
# end-to-end suite (label e2e: client and simulator as processes on timers) is left to the
# normal build, and so are its test programs and the chaos server: they are not built here.
# LW_SANITIZE_E2E=1 builds and runs them here too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"

e2e=OFF
[ "${LW_SANITIZE_E2E:-0}" = 1 ] && e2e=ON
# A second run compiles only what changed, where ccache is there.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -DLW_SANITIZE=ON -DLW_BENCH=OFF -DLW_E2E="$e2e" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j2

# The configure step writes the leak suppressions (third-party code only) beside the build.
suppressions="$build/lsan.supp"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# A test program that is not built would leave its cases out of the run below without a word
# (ctest lists it as NAME_NOT_BUILT, without labels): stop instead. Listing runs the programs
# (test discovery), hence after the sanitizer settings.
not_built=$(ctest --test-dir "$build" -N | grep -o '[A-Za-z0-9_-]*_NOT_BUILT' | sort -u || true)
if [ -n "$not_built" ]; then
    echo "Testprogramme in $build nicht gebaut, ihre Tests liefen nicht:"$'\n'"$not_built"
    exit 1
fi

labels='^(unit|component)$'
[ "${LW_SANITIZE_E2E:-0}" = 1 ] && labels='^(unit|component|e2e)$'
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 -L "$labels"

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) into build-fuzz and runs each for a bounded
# time from a copy of the committed seed corpus. Fails on any crash, failed check, leak,
# sanitizer report, timeout or running out of memory; the input that did it is kept in
# build-fuzz/fuzz-artifacts/.
# Usage: tools/fuzz.sh [target ...]    (default: all five; LW_FUZZ_SECONDS=60 per target)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${LW_FUZZ_SECONDS:-60}"
targets=("$@")
((${#targets[@]})) || targets=(fuzz_dispatch fuzz_hex fuzz_pocsag_text fuzz_settings fuzz_alias_file)
mib=$((1024 * 1024))
# Longest input a target is fuzzed with. The framer takes any amount of bytes, so its target
# gets lines of 1 MiB; it hands on at most 64 KiB per line, and the settings file is read up
# to 64 KiB, so more than that never reaches the others. Their 1 MiB seeds run once, whole.
# The name files are read up to 10 MiB, with lines of up to 1000 characters; what is checked
# at the size limit needs no fuzzing: their seeds at and beyond it run once, whole.
max_len_of() {
    case "$1" in
    fuzz_dispatch) echo $((mib + 4096)) ;;
    *) echo $((64 * 1024 + 4096)) ;;
    esac
}
# Longest of the large seeds, which are run once.
large_len_of() {
    case "$1" in
    fuzz_alias_file) echo $((10 * mib + 4096)) ;;
    *) echo $((mib + 4096)) ;;
    esac
}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DLW_FUZZ=ON -DLW_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# n bytes of character c.
repeat() { head -c "$1" /dev/zero | tr '\0' "$2"; }

# The large seeds are made here rather than committed.
add_large_seeds() {
    local target=$1 dir=$2
    case "$target" in
    fuzz_dispatch)
        # One receive: an FMS line with 1 MiB of text digits.
        { printf '\000310:2010-12-13 1 65421234 3   0 0 '; repeat "$mib" 4; printf '\r\n'; } \
            >"$dir/large_fms_line"
        # Receives of 64 KiB: a line of 1 MiB that never ends, then an alarm.
        { printf '\011\017'; repeat "$mib" x; printf '\r300:2010-12-13 2 23456 1\r\n'; } \
            >"$dir/large_endless_line"
        ;;
    fuzz_hex)
        repeat "$mib" a >"$dir/large_digits"
        ;;
    fuzz_pocsag_text)
        { repeat "$mib" 5; printf '\r\n'; } >"$dir/large_text"
        ;;
    fuzz_settings)
        { repeat "$mib" h; printf '\r\n127.0.0.1           //IP-Adr. Server\r\n9333\r\n'; } \
            >"$dir/large_first_line"
        ;;
    fuzz_alias_file)
        # Rows of distinct keys to exactly 10 MiB (all read), and one byte more (refused).
        awk 'BEGIN { for (i = 0; i < 400000; i++)
            printf "%08X,\"FF Musterstadt, Fahrzeug %d\"\n", i, i }' >"$dir/rows"
        { printf 'fms,description\n'; head -c $((10 * mib - 16)) "$dir/rows"; } \
            >"$dir/large_rows_at_limit"
        { cat "$dir/large_rows_at_limit"; printf '\n'; } >"$dir/large_rows_beyond_limit"
        rm "$dir/rows"
        # One row filling the file: refused as too long, quickly.
        { printf 'zvei,description\n12345,'; repeat $((10 * mib - 23)) x; } >"$dir/large_long_row"
        ;;
    esac
}

failed=0
summary=()
for target in "${targets[@]}"; do
    corpus="$work/$target"
    large="$work/$target-large"
    mkdir -p "$corpus" "$large"
    cp "$root/tests/fuzz/corpus/$target/"* "$corpus/"
    add_large_seeds "$target" "$large"
    binary="$build/tests/fuzz/$target"
    max_len="$(max_len_of "$target")"
    large_len="$(large_len_of "$target")"
    limits=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$artifacts/$target-")
    options=("${limits[@]}" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1)
    dict="$root/tests/fuzz/$target.dict"
    [ -f "$dict" ] && options+=(-dict="$dict")
    log="$work/$target.log"
    rm -f "$artifacts/$target-"*

    echo "== $target: large seeds, then ${seconds} s of fuzzing (inputs up to $max_len bytes)"
    status=0
    # A name file of 10 MiB takes some seconds under the sanitizers; each large seed runs once.
    "$binary" "${limits[@]}" -timeout=60 -max_len="$large_len" "$large"/* >"$log" 2>&1 ||
        status=$?
    if [ "$status" -ne 0 ]; then
        for seed in "$large"/*; do cp "$seed" "$artifacts/$target-$(basename "$seed")"; done
    else
        if [ "$max_len" -gt "$mib" ]; then
            cp "$large"/* "$corpus/"
        fi
        "$binary" "${options[@]}" "$corpus" >>"$log" 2>&1 || status=$?
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    rss="$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)"
    units="$(find "$corpus" -type f | wc -l)"
    if [ "$status" -eq 0 ]; then
        summary+=("$(printf '%-17s OK    %10s runs in %s s, peak RSS %s MB, corpus %s inputs' \
            "$target" "${runs:-?}" "$seconds" "${rss:-?}" "$units")")
    else
        failed=1
        echo "---- $target failed (exit $status), end of its log:"
        grep -v -e '^#[0-9]' -e '^INFO:' "$log" | tail -n 80
        echo "---- reproducer(s) kept:"
        ls -1 "$artifacts/$target-"* 2>/dev/null || echo "(none written)"
        summary+=("$(printf '%-17s FAIL  exit %s after %s runs; see above' \
            "$target" "$status" "${runs:-?}")")
    fi
done

echo "== Fuzzing summary"
printf '%s\n' "${summary[@]}"
exit "$failed"

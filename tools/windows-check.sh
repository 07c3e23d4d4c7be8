#!/usr/bin/env bash
# Shows, as far as a Linux machine can, that the client builds and runs on Windows:
#  1. syntax: every .cpp of src/ and app/ is compiled with the MinGW-w64 cross compiler
#     (-fsyntax-only) against the installed Qt 6 and QtKeychain headers, with the project's
#     warnings as errors; each failing file is reported;
#  2. tests: the Qt-free libraries and their unit tests are cross-built (LW_WINDOWS_PURE, with
#     GoogleTest from Debian's sources) into build-win and run under wine (ctest -L windows).
# Files named *_posix*, *_unix* or *platform* are Unix-only; they are left out of step 1 when
# a counterpart for Windows stands beside them (posix/unix replaced by win, win32, windows or
# other, or platform followed by _win, _win32, _windows or _other). Both steps run even when
# the first fails.
# Usage: tools/windows-check.sh [--syntax-only | --tests-only]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-win"
steps="${1:-all}"
case "$steps" in
all | --syntax-only | --tests-only) ;;
*)
    echo "Usage: $0 [--syntax-only | --tests-only]" >&2
    exit 2
    ;;
esac

packages=(cmake make g++-mingw-w64-x86-64-posix wine64 wine googletest qt6-base-dev
    qtkeychain-qt6-dev libmosquitto-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installiere: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi

status=0

# ---- 1. Every translation unit against the Qt headers -------------------------------------
syntax_check() {
    local cxx=x86_64-w64-mingw32-g++-posix
    local qt=/usr/include/x86_64-linux-gnu/qt6
    local work
    work="$(mktemp -d)" || return 1
    # QtKeychain's header lies beside the Linux system headers, which must stay out of the
    # search path: a folder of its own makes <qt6keychain/keychain.h> found alone.
    mkdir -p "$work/include"
    ln -s /usr/include/qt6keychain "$work/include/qt6keychain"
    # The same for mosquitto.h (libmosquitto-dev), the broker client of src/forward.
    ln -s /usr/include/mosquitto.h "$work/include/mosquitto.h"
    # The flags of the top-level CMakeLists.txt; Qt's CMake adds UNICODE on Windows. Qt and
    # QtKeychain are system headers there too. File-specific definitions: the version number
    # of command_options.cpp, any; not the Secret Service lock check
    # (LW_SECRET_SERVICE_LOCK_CHECK), which is Linux-only.
    # QT_WEBSOCKETS_LIB: Qt HttpServer offers its WebSocket upgrade only where the program
    # links Qt WebSockets, as the web face does (Qt's CMake defines it there).
    local flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -Wold-style-cast
        -D_GLIBCXX_ASSERTIONS -DUNICODE -D_UNICODE -DLW_VERSION='"0"' -DQT_WEBSOCKETS_LIB
        -isystem "$qt")
    local module
    for module in "$qt"/Qt*/; do flags+=(-isystem "${module%/}"); done
    flags+=(-isystem "$work/include" -I "$root/src" -I "$root/app")

    local files=() skipped=()
    local file name base w candidate counterpart
    while IFS= read -r file; do
        name="$(basename "$file")"
        base="${name%.cpp}"
        counterpart=""
        case "$base" in
        *_posix* | *_unix* | *platform*)
            for w in win win32 windows other; do
                for candidate in "${base//posix/$w}" "${base//unix/$w}" "${base/platform/platform_$w}"; do
                    if [ "$candidate" != "$base" ] && [ -f "$(dirname "$file")/$candidate.cpp" ]; then
                        counterpart="$candidate.cpp"
                    fi
                done
            done
            ;;
        esac
        if [ -n "$counterpart" ]; then
            skipped+=("${file#"$root"/} (Windows: $counterpart)")
        else
            files+=("$file")
        fi
    done < <(find "$root/src" "$root/app" -name '*.cpp' | sort)

    echo "== Windows syntax check: ${#files[@]} files of src/ and app/ with $cxx"
    for file in "${skipped[@]}"; do echo "   skipped, Unix-only: $file"; done

    # The flags go to the compiler as a response file; one compiler a core, each writing its
    # own log, which is removed when the file compiles.
    printf "'%s'\n" "${flags[@]}" >"$work/flags"
    export cxx work
    printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c '
        log="$work/$(printf %s "$1" | tr / _).log"
        if "$cxx" @"$work/flags" "$1" >"$log" 2>&1; then rm -f "$log"; fi
    ' check

    local failed=()
    for file in "${files[@]}"; do
        local log
        log="$work/$(printf %s "$file" | tr / _).log"
        if [ -f "$log" ]; then
            failed+=("${file#"$root"/}")
            echo "---- FAIL ${file#"$root"/}:"
            head -n 30 "$log"
        fi
    done
    rm -rf "$work"
    if ((${#failed[@]})); then
        echo "== Windows syntax check: ${#failed[@]} of ${#files[@]} files fail:"
        printf '   %s\n' "${failed[@]}"
        return 1
    fi
    echo "== Windows syntax check: all ${#files[@]} files compile"
}

# ---- 2. The Qt-free libraries and their unit tests under wine ------------------------------
wine_tests() {
    echo "== Windows unit tests: cross-built into build-win, run under wine"
    # (set -e does not hold inside a function called with ||: each step says itself.)
    cmake -S "$root" -B "$build" -DLW_WINDOWS_PURE=ON \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        >/dev/null || return 1
    if ! cmake --build "$build" -j"$(nproc)" >"$build/build.log" 2>&1; then
        grep -E -A12 'error|Error' "$build/build.log" | head -n 60
        echo "== Windows unit tests: the cross build failed (whole log: build-win/build.log)"
        return 1
    fi
    ctest --test-dir "$build" -L windows --output-on-failure -j"$(nproc)" --timeout 300
}

if [ "$steps" != --tests-only ]; then
    start=$SECONDS
    syntax_check || status=1
    echo "== Windows syntax check took $((SECONDS - start)) s"
fi
if [ "$steps" != --syntax-only ]; then
    start=$SECONDS
    wine_tests || status=1
    echo "== Windows unit tests took $((SECONDS - start)) s"
fi
exit "$status"

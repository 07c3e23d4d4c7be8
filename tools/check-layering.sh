#!/usr/bin/env bash
# Holds the layering against the code and the build: only the window face (src/ui) and the
# executable (app/) may use Qt Widgets, and includes run only from the shell inward.
# Usage: tools/check-layering.sh LINK_CLOSURE_FILE
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
closure="$1"
status=0
fail() {
    echo "$*"
    status=1
}

# Link interface: every library of the engine, with what it links directly or through others.
while IFS= read -r line; do
    target="${line%%:*}"
    case "$target" in lw_ui | lw_app | leitwerk) continue ;; esac
    if [[ "${line#*:}" == *Qt6::Widgets* ]]; then
        fail "$target links Qt Widgets: ${line#*:}"
    fi
    # The settings are read and written without knowing the connection they configure.
    case "$target" in lw_settings*)
        if [[ ";${line#*: };" == *";lw_connection;"* ]]; then
            fail "$target links lw_connection: ${line#*:}"
        fi
        ;;
    esac
    # The name tables stand on the core alone: no Qt, so they build for Windows and the fuzzer.
    if [ "$target" = lw_names ] && [ "${line#*: }" != lw_core ]; then
        fail "lw_names links more than lw_core: ${line#*:}"
    fi
    # Their watch adds Qt Core alone.
    if [ "$target" = lw_name_watch ] && [ "${line#*: }" != "lw_names;lw_core;Qt6::Core" ]; then
        fail "lw_name_watch links more than lw_names and Qt Core: ${line#*:}"
    fi
    # The alarm history stands below the forwarding, which is to take its outbox: nothing of
    # the connection, the settings file, the model or the forwarder.
    if [ "$target" = lw_store ] &&
        [ "${line#*: }" != "lw_alarms_pure;lw_core;lw_names;Qt6::Core;Qt6::Sql" ]; then
        fail "lw_store links more than the alarms, the names, Qt Core and Qt SQL: ${line#*:}"
    fi
done <"$closure"

cd "$root"
# Widget headers: only the window face and the executable.
widgets='#include <(QtWidgets/|QWidget|QApplication|QLabel|QLineEdit|QPushButton|QCheckBox|QMessageBox|QAbstractScrollArea|QAbstractButton|QSystemTrayIcon|QMainWindow|QDialog)'
hits=$(grep -rnE "$widgets" src --include='*.h' --include='*.cpp' | grep -v '^src/ui/' || true)
[ -z "$hits" ] || fail "widget headers outside src/ui and app/:"$'\n'"$hits"
# Inward only: the alarm decoding knows nothing of the connection, nobody but the faces of ui.
hits=$(grep -rnE '#include "connection/' src/alarms src/core src/settings 2>/dev/null || true)
[ -z "$hits" ] || fail "includes of src/connection from an inner folder:"$'\n'"$hits"
# The path of an alarm sits above what it carries: nothing it hands alarms to reaches back.
hits=$(grep -rnE '#include "pipeline/' src/alarms src/core src/settings src/names src/connection 2>/dev/null || true)
[ -z "$hits" ] || fail "includes of src/pipeline from an inner folder:"$'\n'"$hits"
hits=$(grep -rnE '#include "ui/' src --include='*.h' --include='*.cpp' | grep -v '^src/ui/' || true)
[ -z "$hits" ] || fail "includes of src/ui outside src/ui and app/:"$'\n'"$hits"
# The name tables (lw_names) likewise; the watch over the name files (lw_name_watch) is their
# Qt Core part, beside them, and may include Qt.
hits=$(grep -rnE '#include ["<]' src/names --exclude='name_files_watch.*' |
    grep -vE '#include (<[a-z_]+>|"(core|names)/)' || true)
[ -z "$hits" ] || fail "src/names includes more than the standard library, core/ and names/:"$'\n'"$hits"
hits=$(grep -rnE '#include "names/name_files_watch' src/names --exclude='name_files_watch.*' || true)
[ -z "$hits" ] || fail "the name tables include their Qt watch:"$'\n'"$hits"

if [ "$status" -eq 0 ]; then
    echo "layering holds: $(wc -l <"$closure") libraries checked"
fi
exit "$status"

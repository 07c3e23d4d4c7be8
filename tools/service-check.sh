#!/usr/bin/env bash
# Checks the systemd unit with systemd-analyze verify. The check needs the program of
# ExecStart= to exist, so a copy of the unit is verified with ExecStart= pointing at the
# program given (the built one), and the unit's own ExecStart= must start /usr/bin/leitwerk
# without a window.
#   service-check.sh PROGRAM [UNIT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:?Aufruf: service-check.sh PROGRAMM [UNIT]}")"
unit="${2:-$root/packaging/leitwerk.service}"

fail() {
    echo "service-check: FEHLER: $*" >&2
    exit 1
}
command -v systemd-analyze >/dev/null || fail "systemd-analyze fehlt (Paket systemd)"
[ -x "$program" ] || fail "$program ist kein ausführbares Programm"

exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$exec_start" = "/usr/bin/leitwerk --ohne-fenster --config /var/lib/leitwerk" ] ||
    fail "ExecStart=$exec_start startet nicht /usr/bin/leitwerk --ohne-fenster"
for key in Type=notify WatchdogSec= StateDirectory=leitwerk Restart=on-failure \
    LoadCredential=funkwart-passwort: SetCredential=funkwart-passwort:; do
    grep -q "^$key" "$unit" || fail "$key fehlt in $unit"
done
# 2: not set up, 3: another program holds the folder; a restart would not change either.
for status in 2 3; do
    grep -Eq "^RestartPreventExitStatus=(.* )?$status( |$)" "$unit" ||
        fail "RestartPreventExitStatus= nennt $status nicht in $unit"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s|^ExecStart=/usr/bin/leitwerk |ExecStart=$program |" "$unit" >"$work/leitwerk.service"
# Every warning counts: verify prints them but may still end with status 0.
if ! SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$work/leitwerk.service" \
    >"$work/verify.log" 2>&1 || [ -s "$work/verify.log" ]; then
    cat "$work/verify.log" >&2
    fail "systemd-analyze verify beanstandet $unit"
fi
echo "service-check: $(basename "$unit") besteht systemd-analyze verify"

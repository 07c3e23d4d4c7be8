#!/usr/bin/env bash
# Checks the systemd unit: its settings, systemd-analyze verify and systemd-analyze security
# (exposure "OK" or better, at most 4.9), and, where systemd runs this machine and the check
# runs as root, the unit for real: it starts the program given on a read-only settings folder,
# writes only to its state folder, answers leitwerk --status the documented way and stops.
# verify needs the program of ExecStart= to exist, so a copy of the unit is checked with
# ExecStart= pointing at the program given (the built one).
#   service-check.sh PROGRAM [UNIT]
# UNIT: an installed leitwerk.service; default: packaging/leitwerk.service.in made as the
# package makes it (/usr/bin).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:?Aufruf: service-check.sh PROGRAMM [UNIT]}")"
unit_given="${2:-}"

fail() {
    echo "service-check: FEHLER: $*" >&2
    exit 1
}
command -v systemd-analyze >/dev/null || fail "systemd-analyze fehlt (Paket systemd)"
[ -x "$program" ] || fail "$program ist kein ausführbares Programm"

work=$(mktemp -d)
cleanup() {
    if [ -n "${real_unit:-}" ]; then
        systemctl stop "$real_unit" >/dev/null 2>&1 || true
        rm -f "/run/systemd/system/$real_unit"
        systemctl daemon-reload >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
if [ -n "$unit_given" ]; then
    unit="$unit_given"
    bindir=$(sed -n 's|^ExecStart=\([^ ]*\)/leitwerk .*|\1|p' "$unit")
else
    unit="$work/packaged.service"
    bindir=/usr/bin
    sed "s|@LW_UNIT_BINDIR@|$bindir|" "$root/packaging/leitwerk.service.in" >"$unit"
fi
grep -q '@[A-Z_]*@' "$unit" && fail "$unit enthält noch Platzhalter: $(grep '@[A-Z_]*@' "$unit")"

exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
want="$bindir/leitwerk --ohne-fenster --config /etc/leitwerk --daten /var/lib/leitwerk"
[ "$exec_start" = "$want" ] || fail "ExecStart=$exec_start, erwartet ExecStart=$want"
for key in Type=notify WatchdogSec= Restart=always UMask=0077 ProcSubset=pid PrivateUsers=yes \
    'Documentation=man:leitwerk(1)' ConfigurationDirectory=leitwerk StateDirectory=leitwerk \
    RuntimeDirectory=leitwerk RuntimeDirectoryMode=0700 Environment=XDG_RUNTIME_DIR=%t/leitwerk \
    LoadCredential=funkwart-passwort: SetCredential=funkwart-passwort: DynamicUser=yes; do
    awk -v key="$key" 'index($0, key) == 1 { found = 1 } END { exit !found }' "$unit" ||
        fail "$key fehlt in $unit"
done
# The settings folder is read-only for the service: nothing may make it writable again.
for writable in ReadWritePaths= ConfigurationDirectoryMode=07 ProtectSystem=full; do
    if grep -q "^$writable" "$unit"; then
        fail "$writable in $unit: /etc/leitwerk wäre nicht mehr nur lesbar"
    fi
done
grep -q '^ProtectSystem=strict' "$unit" || fail "ProtectSystem=strict fehlt in $unit"
# 2: not set up, 3: another program holds the folder; a restart would not change either.
for status in 2 3; do
    grep -Eq "^RestartPreventExitStatus=(.* )?$status( |$)" "$unit" ||
        fail "RestartPreventExitStatus= nennt $status nicht in $unit"
done

sed "s|^ExecStart=$bindir/leitwerk |ExecStart=$program |" "$unit" >"$work/leitwerk.service"
# Every warning counts: verify prints them but may still end with status 0. The manual page is
# checked only where it is installed (the package's check).
man_check=no
if [ -n "$unit_given" ] && man -w leitwerk >/dev/null 2>&1; then
    man_check=yes
fi
if ! SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man="$man_check" \
    "$work/leitwerk.service" >"$work/verify.log" 2>&1 || [ -s "$work/verify.log" ]; then
    cat "$work/verify.log" >&2
    fail "systemd-analyze verify beanstandet $unit"
fi
echo "service-check: $(basename "$unit") besteht systemd-analyze verify (man: $man_check)"

# 49: the exposure 4.9 times ten, the upper end of "OK".
if ! systemd-analyze security --offline=true --threshold=49 "$work/leitwerk.service" \
    >"$work/security.log" 2>&1; then
    cat "$work/security.log" >&2
    fail "systemd-analyze security: schlechter als OK"
fi
echo "service-check: $(grep -F 'Overall exposure level' "$work/security.log" | sed 's/.*: //')"

# The unit for real, only where systemd is the service manager and we may start units.
if [ ! -d /run/systemd/system ] || [ "$(id -u)" -ne 0 ]; then
    echo "service-check: systemd läuft hier nicht (oder kein root): die Unit wurde nicht gestartet"
    exit 0
fi
# A unit of its own name, so that an installed leitwerk.service is left alone; its folders
# follow the name (/etc/leitwerk-check, /var/lib/leitwerk-check, /run/leitwerk-check).
real_unit=leitwerk-check.service
name=leitwerk-check
config=/etc/$name
[ ! -e "$config" ] || fail "$config gibt es schon; die Prüfung lässt ihn in Ruhe"
sed -e "s|/etc/leitwerk|$config|g; s|/var/lib/leitwerk|/var/lib/$name|g" \
    -e "s|Directory=leitwerk\$|Directory=$name|; s|%t/leitwerk\$|%t/$name|" \
    -e "s|^SyslogIdentifier=.*|SyslogIdentifier=$name|; s|^Restart=always|Restart=no|" \
    "$work/leitwerk.service" >"/run/systemd/system/$real_unit"
install -d -m 0755 "$config"
line() { printf '%-20s%s\r\n' "$1" "$2"; }
{
    printf 'DIENSTTEST\\TELNET.INI\r\n'
    line 127.0.0.1 "//IP-Adr. Server"
    line 9 "//Port FUNKWART"
    line wache1 "//User"
    line "" "//Passwort"
    line 0 "//autom. Start (0=nein)"
    line 0 "//minimiert (0=nein)"
    line 1 "//speichern (0=nein)"
    line 111 "//ZVEI,FMS,Pocsag (111 alle EIN, 100 ZVEI EIN)"
} >"$config/telnet.ini"
chmod 0644 "$config/telnet.ini"
before=$(ls -la --time-style=full-iso "$config")
systemctl daemon-reload
systemctl start "$real_unit" || {
    journalctl -u "$real_unit" --no-pager -n 30 >&2 || true
    rm -rf "$config"
    fail "$real_unit startet nicht"
}
sleep 2
state=$(systemctl is-active "$real_unit" || true)
status=$(runuser -u "$name" -- env XDG_RUNTIME_DIR="/run/$name" "$program" --status \
    --config "$config" 2>&1) || status="Status $?: $status"
after=$(ls -la --time-style=full-iso "$config")
data_files=$(ls "/var/lib/$name" 2>/dev/null || true)
systemctl stop "$real_unit"
rm -rf "$config" "/var/lib/private/$name" "/var/lib/$name"
[ "$state" = active ] || fail "$real_unit ist $state, nicht active"
[ "$before" = "$after" ] || fail "der Dienst hat in $config geschrieben: $after"
grep -q AW.dat <<<"$data_files" || fail "AW.dat fehlt in /var/lib/$name: $data_files"
grep -q "Ordner: " <<<"$status" || fail "leitwerk --status antwortet nicht: $status"
echo "service-check: $real_unit lief, schrieb nur in /var/lib/$name, --status antwortete"

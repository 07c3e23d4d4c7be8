#!/usr/bin/env bash
# Checks the desktop entry and the AppStream metainfo the way the desktop and software centres
# read them: desktop-file-validate (desktop-file-utils) and appstreamcli validate --no-net
# (appstream). Installs the two packages when missing (Debian, as root or with sudo).
# Without arguments the files in assets/; tools/package-check.sh passes the installed copies:
#   validate-desktop.sh [DESKTOP-FILE METAINFO-FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
desktop=${1:-assets/de.leitwerk.telnetclient.desktop}
metainfo=${2:-assets/de.leitwerk.telnetclient.metainfo.xml}

packages=(desktop-file-utils appstream)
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

# desktop-file-validate fails only on errors; its warnings count here too.
report=$(desktop-file-validate "$desktop")
if grep -qE "(error|warning):" <<<"$report"; then
    echo "$report"
    exit 1
fi
appstreamcli validate --no-net "$metainfo"
# The software centre starts the program through the desktop entry the metainfo names.
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
if [ "$launchable" != "$(basename "$desktop")" ]; then
    echo "Die Metainfo nennt als Starter '$launchable', der Desktop-Eintrag heißt aber" \
         "'$(basename "$desktop")'." >&2
    exit 1
fi
echo "desktop entry and metainfo valid: $desktop, $metainfo"

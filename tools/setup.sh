#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root or with sudo) and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql postgresql qt6-qpa-plugins qt6-multimedia-dev qt6-charts-dev qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon dbus-x11
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils imagemagick fonts-dejavu-core fonts-liberation fonts-liberation2
    clang libclang-rt-14-dev
    dpkg-dev file lintian man-db qt6-translations-l10n
    libsystemd-dev systemd
    libmosquitto-dev mosquitto mosquitto-clients
    qt6-httpserver-dev qt6-websockets-dev chromium chromium-l10n openssl
)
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

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j"$(nproc)"

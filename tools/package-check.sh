#!/usr/bin/env bash
# Makes the Debian package (cpack -G DEB) and checks it the way a user meets it: its file list
# holds the program and its desktop files and nothing else, dpkg-shlibdeps found its libraries,
# it installs, the installed program starts and keeps running, the installed desktop entry and
# metainfo validate. The package is removed again at the end, also after a failure.
#   package-check.sh [BUILD-FOLDER]
# The package is made from BUILD-FOLDER (default build/, as tools/setup.sh builds it), so the
# check adds no build of its own; a folder that is not configured yet is configured and built
# like build/. Needs root or sudo for dpkg.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
app_id=de.leitwerk.telnetclient

fail() {
    echo "package-check: FEHLER: $*" >&2
    exit 1
}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || fail "dpkg braucht root-Rechte, und sudo fehlt"
    sudo_cmd=(sudo)
fi

# cpack brings a configured folder up to date itself before it installs (one make pass less);
# a new folder gets its first build here, in parallel.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "keine Projektversion in $build/CMakeCache.txt"
arch=$(dpkg --print-architecture)

# The package alone in its folder, so that an old one can never be checked instead.
out="$build/package"
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$build/cpack.log" 2>&1) ||
    { cat "$build/cpack.log" >&2; fail "cpack -G DEB ist gescheitert"; }
deb="$out/leitwerk_${version}_${arch}.deb"
[ -f "$deb" ] || fail "$deb fehlt; cpack hat gemacht: $(cd "$out" && ls ./*.deb 2>/dev/null)"
echo "Paket: $deb ($(du -h "$deb" | cut -f1))"

# (a) Exactly these files, with the owner and modes dpkg gives them; no tool, test or
# benchmark, nothing under /usr/local.
expected=(
    "-rwxr-xr-x ./usr/bin/leitwerk"
    "-rw-r--r-- ./usr/share/applications/$app_id.desktop"
    "-rw-r--r-- ./usr/share/metainfo/$app_id.metainfo.xml"
    "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/leitwerk.svg"
    "-rw-r--r-- ./usr/lib/systemd/system/leitwerk.service"
)
for size in 16 32 48 64 128 256; do
    expected+=("-rw-r--r-- ./usr/share/icons/hicolor/${size}x${size}/apps/leitwerk.png")
done
listing=$(dpkg-deb -c "$deb")
actual=$(awk '$1 !~ /^d/ { print $1, $6 }' <<<"$listing" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
    diff -u --label erwartet --label Paket <(echo "$wanted") <(echo "$actual") >&2 || true
    fail "das Paket enthält nicht genau das Programm und seine Desktop-Dateien"
fi
if awk '$2 != "root/root"' <<<"$listing" | grep -q .; then
    fail "Dateien im Paket gehören nicht root: $(awk '$2 != "root/root"' <<<"$listing")"
fi

# (b) The control fields; Depends from dpkg-shlibdeps names the libraries the program links.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = leitwerk ] || fail "Paketname ist '$(field Package)', nicht leitwerk"
[ "$(field Version)" = "$version" ] || fail "Paketversion '$(field Version)' ist nicht $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architektur '$(field Architecture)' ist nicht $arch"
depends=$(field Depends)
for lib in libc6 libqt6widgets6 libqt6network6 libqt6keychain1; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" ||
        fail "Depends nennt $lib nicht (dpkg-shlibdeps?): $depends"
done
echo "Depends: $depends"

# (c) Install, start, remove. A leitwerk that is installed already would be removed at the
# end: the check leaves it alone and stops.
status_of() { dpkg-query -W -f='${Status}' leitwerk 2>/dev/null || true; }
if [ "$(status_of)" = "install ok installed" ]; then
    fail "leitwerk ist auf diesem Rechner schon installiert; erst mit 'dpkg -r leitwerk' entfernen"
fi
scratch=$(mktemp -d)
remove_package() {
    if [ -n "$(status_of)" ] && [ "$(status_of)" != "unknown ok not-installed" ]; then
        "${sudo_cmd[@]}" dpkg -P leitwerk >/dev/null ||
            echo "package-check: FEHLER: dpkg -P leitwerk ist gescheitert" >&2
    fi
    rm -rf "$scratch"
}
trap remove_package EXIT

if ! "${sudo_cmd[@]}" dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1; then
    # Dependencies that are missing: apt brings them and finishes the installation.
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -f -y -q \
        >>"$scratch/dpkg.log" 2>&1 || true
fi
if [ "$(status_of)" != "install ok installed" ]; then
    cat "$scratch/dpkg.log" >&2
    fail "das Paket lässt sich nicht installieren"
fi
echo "installiert: $(dpkg-query -W -f='${Package} ${Version}' leitwerk)"

# --version needs no display; it reads the same version the package carries.
got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/leitwerk --version) ||
    fail "/usr/bin/leitwerk --version endet mit Status $?"
[ "$got" = "Leitwerk Telnet-Client $version" ] ||
    fail "/usr/bin/leitwerk --version gibt '$got' aus, erwartet 'Leitwerk Telnet-Client $version'"

# A real start in a folder of its own, without autostart so that no connection is tried, and
# with a home of its own so that nothing of the user's is read or written. It must still be
# running when SIGTERM comes after three seconds (timeout's status 124).
config="$scratch/config"
mkdir -p "$config" "$scratch/home" "$scratch/cwd"
line() { printf '%-20s%s\r\n' "$1" "$2"; }
{
    printf 'PAKETTEST\\TELNET.INI\r\n'
    line 127.0.0.1 "//IP-Adr. Server"
    line 9333 "//Port FUNKWART"
    line wache1 "//User"
    line "" "//Passwort"
    line 0 "//autom. Start (0=nein)"
    line 0 "//minimiert (0=nein)"
    line 1 "//speichern (0=nein)"
    line 111 "//ZVEI,FMS,Pocsag (111 alle EIN, 100 ZVEI EIN)"
} >"$config/telnet.ini"
started=0
(cd "$scratch/cwd" &&
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_DATA_HOME="$scratch/home/.local/share" QT_QPA_PLATFORM=offscreen \
    timeout -k 5 -s TERM 3 /usr/bin/leitwerk --config "$config" >"$scratch/start.log" 2>&1) ||
    started=$?
if [ "$started" -ne 124 ]; then
    cat "$scratch/start.log" >&2
    fail "/usr/bin/leitwerk --config lief keine drei Sekunden (Status $started," \
         "124 hieße: lief, bis SIGTERM kam)"
fi
# The settings folder was given: nothing goes beside the installed program or into the
# working folder.
for stray in /usr/bin/telnet.ini /usr/bin/AW.dat "$scratch/cwd/AW.dat"; do
    [ ! -e "$stray" ] || fail "das Programm hat $stray angelegt, obwohl --config gegeben war"
done
echo "/usr/bin/leitwerk startet und läuft"
# The installed service unit as systemd reads it.
"$root/tools/service-check.sh" /usr/bin/leitwerk /usr/lib/systemd/system/leitwerk.service ||
    fail "die installierte Dienst-Unit leitwerk.service ist ungültig"

# (d) The installed desktop entry and metainfo, and what they point to.
"$root/tools/validate-desktop.sh" "/usr/share/applications/$app_id.desktop" \
    "/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "der installierte Desktop-Eintrag oder die installierte Metainfo ist ungültig"
# The metainfo finds its desktop entry in the package's own tree.
mkdir "$scratch/tree"
dpkg-deb -x "$deb" "$scratch/tree"
appstreamcli validate-tree --no-net "$scratch/tree/usr" ||
    fail "appstreamcli validate-tree: Metainfo und Desktop-Eintrag im Paket passen nicht zusammen"
desktop_key() { sed -n "s/^$1=//p" "/usr/share/applications/$app_id.desktop"; }
exec_name=$(desktop_key Exec | cut -d' ' -f1)
case "$exec_name" in
leitwerk | /usr/bin/leitwerk) ;;
*) fail "Exec=$exec_name im Desktop-Eintrag startet nicht /usr/bin/leitwerk" ;;
esac
icon=$(desktop_key Icon)
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    fail "Icon=$icon im Desktop-Eintrag ist nicht installiert"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "/usr/share/metainfo/$app_id.metainfo.xml" |
    head -n1)
[ "$release" = "$version" ] ||
    fail "die neueste Version in der Metainfo ist '$release', das Paket hat $version"

# (e) Removed again, and nothing of it left.
"${sudo_cmd[@]}" dpkg -P leitwerk >/dev/null || fail "dpkg -P leitwerk ist gescheitert"
[ ! -e /usr/bin/leitwerk ] || fail "/usr/bin/leitwerk ist nach dem Entfernen noch da"
echo "Paketprüfung bestanden: $(basename "$deb")"

#!/usr/bin/env bash
# Makes the Debian package (cpack -G DEB) and checks it the way a user meets it: its file list
# holds the program, its desktop files, the service unit, the manual page, copyright and
# changelog and nothing else, dpkg-shlibdeps found its libraries and the plugins it loads are
# named, lintian finds no error, the maintainer scripts are those of a service, it installs,
# the installed program starts and keeps running, the installed unit, desktop entry and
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
# The version with its Debian revision (CPACK_DEBIAN_PACKAGE_RELEASE).
debs=("$out"/leitwerk_"${version}"-*_"${arch}".deb)
deb="${debs[0]}"
[ "${#debs[@]}" -eq 1 ] && [ -f "$deb" ] ||
    fail "kein leitwerk_${version}-N_${arch}.deb; cpack hat gemacht: $(cd "$out" && ls ./*.deb 2>/dev/null)"
package_version=$(dpkg-deb -f "$deb" Version)
echo "Paket: $deb ($(du -h "$deb" | cut -f1))"

# (a) Exactly these files, with the owner and modes dpkg gives them; no tool, test or
# benchmark, nothing under /usr/local.
expected=(
    "-rwxr-xr-x ./usr/bin/leitwerk"
    "-rw-r--r-- ./usr/share/applications/$app_id.desktop"
    "-rw-r--r-- ./usr/share/metainfo/$app_id.metainfo.xml"
    "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/leitwerk.svg"
    "-rw-r--r-- ./usr/lib/systemd/system/leitwerk.service"
    "-rw-r--r-- ./usr/share/man/man1/leitwerk.1.gz"
    "-rw-r--r-- ./usr/share/doc/leitwerk/copyright"
    "-rw-r--r-- ./usr/share/doc/leitwerk/changelog.Debian.gz"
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
[[ "$package_version" =~ ^${version//./\.}-[0-9]+$ ]] ||
    fail "Paketversion '$package_version' ist nicht $version-N"
[ "$(field Architecture)" = "$arch" ] || fail "Architektur '$(field Architecture)' ist nicht $arch"
depends=$(field Depends)
for lib in libc6 libqt6widgets6 libqt6network6 libqt6keychain1; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" ||
        fail "Depends nennt $lib nicht (dpkg-shlibdeps?): $depends"
done
# What the program loads at run time, which dpkg-shlibdeps cannot see.
for plugin in libqt6sql6-sqlite qt6-qpa-plugins libqt6multimedia6 fonts-liberation2 \
    qt6-translations-l10n; do
    grep -qE "(^|, )$plugin( |,|$)" <<<"$depends" || fail "Depends nennt $plugin nicht: $depends"
done
grep -qE "(^|, )libqt6sql6-psql( |,|$)" <<<"$(field Suggests)" ||
    fail "Suggests nennt libqt6sql6-psql nicht: $(field Suggests)"
grep -qE "(^|, )libqt6sql6-psql( |,|$)" <<<"$depends" &&
    fail "Depends nennt libqt6sql6-psql; der PostgreSQL-Treiber ist nur vorgeschlagen"
echo "Depends: $depends"

# (b2) The service's maintainer scripts, each guarded for machines without systemd.
control="$(mktemp -d)"
dpkg-deb -e "$deb" "$control/DEBIAN"
for script in postinst prerm postrm; do
    [ -x "$control/DEBIAN/$script" ] || { rm -rf "$control"; fail "$script fehlt im Paket"; }
    grep -qF '[ -d /run/systemd/system ]' "$control/DEBIAN/$script" || { rm -rf "$control"; fail "$script fragt nicht nach systemd"; }
    sh -n "$control/DEBIAN/$script" || { rm -rf "$control"; fail "$script ist kein gültiges sh"; }
done
grep -q 'daemon-reload' "$control/DEBIAN/postinst" && grep -q 'try-restart' "$control/DEBIAN/postinst" &&
    grep -q 'stop' "$control/DEBIAN/prerm" && grep -q 'daemon-reload' "$control/DEBIAN/postrm" ||
    { rm -rf "$control"; fail "die Betreuerskripte tun nicht, was dh_installsystemd schreibt"; }
rm -rf "$control"

# (b3) Copyright in the machine-readable format, a changelog entry for this version made with
# gzip -9n (no name, no time), a manual page man reads without a warning.
tree="$(mktemp -d)"
dpkg-deb -x "$deb" "$tree"
doc="$tree/usr/share/doc/leitwerk"
head -n1 "$doc/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright ist nicht im maschinenlesbaren Format"
grep -qx 'License: MIT' "$doc/copyright" || fail "copyright nennt die Lizenz MIT nicht"
gzip -t "$doc/changelog.Debian.gz" || fail "changelog.Debian.gz ist kein gzip"
# Bytes 4 to 8 of the gzip header: flags (no name) and the time (0).
[ "$(od -An -tx1 -j3 -N5 "$doc/changelog.Debian.gz" | tr -d ' ')" = 0000000000 ] ||
    fail "changelog.Debian.gz ist nicht mit gzip -9n gemacht (Name oder Zeit im Kopf)"
entry=$(zcat "$doc/changelog.Debian.gz" | head -n1)
[[ "$entry" == "leitwerk ($package_version) "* ]] ||
    fail "der neueste Eintrag in changelog.Debian.gz ist '$entry', nicht $package_version"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
    "$tree/usr/share/man/man1/leitwerk.1.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "man beanstandet leitwerk.1: $man_warnings"
rm -rf "$tree"

# (b4) lintian: no error. Warnings are listed; the ones that stay are explained in README.
if command -v lintian >/dev/null; then
    lintian_out=$(lintian --fail-on error "$deb" 2>&1) || {
        echo "$lintian_out" >&2
        fail "lintian findet Fehler im Paket"
    }
    echo "lintian: ${lintian_out:-keine Befunde}"
else
    fail "lintian fehlt (tools/setup.sh installiert es)"
fi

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

# An upgrade from the layout before /etc/leitwerk: reinstalling runs postinst with the old
# version, which moves the settings; a password in line 5 goes to the credential file only
# root reads, telnet.ini keeps its lines with line 5 blank. Only where neither folder exists,
# so that a real installation's files are never touched.
if [ ! -e /etc/leitwerk ] && [ ! -e /var/lib/leitwerk ]; then
    line() { printf '%-20s%s\r\n' "$1" "$2"; }
    "${sudo_cmd[@]}" install -d -m 0700 /var/lib/leitwerk
    {
        printf 'ALT\\TELNET.INI\r\n'
        line 192.0.2.7 "//IP-Adr. Server"
        line 9333 "//Port FUNKWART"
        line wache1 "//User"
        line "ge heim" "//Passwort"
        line 1 "//autom. Start (0=nein)"
    } | "${sudo_cmd[@]}" tee /var/lib/leitwerk/telnet.ini >/dev/null
    printf '12345;Wache Nord\r\n' | "${sudo_cmd[@]}" tee /var/lib/leitwerk/zvei.csv >/dev/null
    "${sudo_cmd[@]}" dpkg -i "$deb" >>"$scratch/dpkg.log" 2>&1 ||
        { cat "$scratch/dpkg.log" >&2; fail "die Neuinstallation über das Paket scheitert"; }
    moved=$("${sudo_cmd[@]}" cat /etc/leitwerk/telnet.ini 2>/dev/null || true)
    secret=$("${sudo_cmd[@]}" cat /etc/leitwerk/funkwart-passwort 2>/dev/null || true)
    modes=$("${sudo_cmd[@]}" stat -c '%n %a %U' /etc/leitwerk /etc/leitwerk/telnet.ini \
        /etc/leitwerk/funkwart-passwort /etc/leitwerk/zvei.csv 2>&1 || true)
    "${sudo_cmd[@]}" rm -rf /etc/leitwerk /var/lib/leitwerk
    [ "$secret" = "ge heim" ] || fail "das Passwort aus telnet.ini ist nicht in funkwart-passwort: '$secret'"
    [ "$(printf '%s\n' "$moved" | sed -n 5p)" = "$(line "" "//Passwort" | tr -d '\r')"$'\r' ] ||
        fail "Zeile 5 der übernommenen telnet.ini ist nicht leer: $(printf '%s\n' "$moved" | sed -n 5p)"
    grep -q '^192.0.2.7 ' <<<"$moved" || fail "die übernommene telnet.ini hat die Adresse verloren"
    [ "$modes" = "/etc/leitwerk 755 root
/etc/leitwerk/telnet.ini 644 root
/etc/leitwerk/funkwart-passwort 600 root
/etc/leitwerk/zvei.csv 644 root" ] || fail "Rechte nach der Übernahme: $modes"
    echo "Übernahme der Einstellungen nach /etc/leitwerk geprüft"
else
    echo "/etc/leitwerk oder /var/lib/leitwerk gibt es: die Übernahme wird nicht geprüft"
fi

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

man -w leitwerk >/dev/null 2>&1 || fail "man findet die installierte Handbuchseite leitwerk(1) nicht"

# (e) Removed again, and nothing of it left.
"${sudo_cmd[@]}" dpkg -P leitwerk >/dev/null || fail "dpkg -P leitwerk ist gescheitert"
for gone in /usr/bin/leitwerk /usr/share/doc/leitwerk /usr/lib/systemd/system/leitwerk.service; do
    [ ! -e "$gone" ] || fail "$gone ist nach dem Entfernen noch da"
done
echo "Paketprüfung bestanden: $(basename "$deb")"

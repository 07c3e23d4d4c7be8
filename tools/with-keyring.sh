#!/bin/sh
# Runs a command against a real Secret Service of its own: a private D-Bus session bus with a
# GNOME Keyring that is unlocked with a throwaway password, under a temporary HOME that is
# removed afterwards. The user's own keyring and files are never touched.
#
#   tools/with-keyring.sh CMD [ARG...]
#
# The exit status is the command's; 125 when the environment cannot be set up.
set -u

if [ "$#" -eq 0 ]; then
    echo "Aufruf: $0 BEFEHL [ARGUMENT...]" >&2
    exit 125
fi
for tool in dbus-run-session dbus-send gnome-keyring-daemon setsid; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$0: $tool fehlt (Pakete dbus-daemon und gnome-keyring installieren)" >&2
        exit 125
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lw-keyring.XXXXXX") || exit 125
child=
session=
cleanup() {
    # Whatever is left of the session's process group: the command, the bus, the keyring.
    if [ -n "$session" ]; then
        kill -TERM "-$session" 2>/dev/null
    fi
    if [ -n "$child" ]; then
        wait "$child" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mkdir -p "$scratch/home" "$scratch/run" || exit 125
chmod 700 "$scratch/run"

# Every place where the keyring or D-Bus could keep state points into the scratch folder.
HOME="$scratch/home"
XDG_RUNTIME_DIR="$scratch/run"
XDG_DATA_HOME="$HOME/.local/share"
XDG_CONFIG_HOME="$HOME/.config"
XDG_CACHE_HOME="$HOME/.cache"
export HOME XDG_RUNTIME_DIR XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DBUS_SESSION_BUS_ADDRESS

# The keyring's password only has to unlock this throwaway keyring.
LW_KEYRING_PW=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export LW_KEYRING_PW

# Started in the background and waited for, so that a signal reaches the trap at once; in a
# process group of its own (setsid), so that the trap can end the bus and the keyring too.
# Standard input is passed on through fd 3, since a background command would get /dev/null.
exec 3<&0
# The keyring daemon leaves on its own when the bus ends, but only once it is on the bus; so
# the command starts when the Secret Service name is taken.
setsid -w dbus-run-session -- sh -c '
    printf %s "$LW_KEYRING_PW" | gnome-keyring-daemon --unlock --components=secrets >/dev/null \
        || { echo "with-keyring: gnome-keyring-daemon startet nicht" >&2; exit 125; }
    unset LW_KEYRING_PW
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "with-keyring: Secret Service meldet sich nicht am Bus" >&2
            exit 125
        fi
        sleep 0.05
    done
    exec "$@"' with-keyring "$@" 0<&3 3<&- &
child=$!
session=$child
exec 3<&-
wait "$child"
status=$?
child=
exit "$status"

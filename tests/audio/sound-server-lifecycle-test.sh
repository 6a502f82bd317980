#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# sound-server.sh (SCRIPT) from start to stop, for one kind of server (KIND: pulse or pipewire):
# - it starts from a desktop's environment: DISPLAY, WAYLAND_DISPLAY, PULSE_SERVER and a session
#   bus on which a running PulseAudio server holds its D-Bus names; it touches none of them;
# - a second start in the same folder replaces the first server, and a start clears what a client
#   left in the folder before;
# - the stop ends every process it started and removes the folder; a second stop does nothing;
# - a folder that holds other files is refused and left as it was.
set -euo pipefail
kind=${1:?pulse or pipewire}
script=${2:?sound-server.sh}
work=$(mktemp -d)
dir=$work/server
bus_pid=
desktop_pid=
# The desktop's server and bus are gone before their folder is removed: a process that ends
# still writes there (PulseAudio removes its runtime files).
cleanup() {
    "$script" stop "$dir" || true
    if [ -n "$desktop_pid" ]; then
        kill "$desktop_pid" 2>/dev/null || true
        wait "$desktop_pid" 2>/dev/null || true
    fi
    if [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null; then
        for _ in $(seq 50); do
            [ -d "/proc/$bus_pid" ] || break
            sleep 0.1
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
client() { env -i PATH="$PATH" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" "$@"; }
running_pids() { awk '{ print $1 }' "$dir/pids" | while read -r pid; do
    [ -d "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" && echo "$pid"
done; }

# The desktop: a session bus, and a PulseAudio server that holds the PulseAudio names on it.
dbus-daemon --session --address="unix:path=$work/bus" --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
bus=$(head -n 1 "$work/bus.address")
bus_pid=$(cat "$work/bus.pid")
mkdir -p -m 700 "$work/desktop/runtime"
env -i PATH="$PATH" HOME="$work/desktop" XDG_RUNTIME_DIR="$work/desktop/runtime" \
    DBUS_SESSION_BUS_ADDRESS="$bus" pulseaudio --daemonize=no -n --exit-idle-time=-1 \
    --load=module-native-protocol-unix </dev/null >"$work/desktop.log" 2>&1 &
desktop_pid=$!
names() {
    env -i PATH="$PATH" DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply \
        --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames | grep -c 'string ":'
}
for _ in $(seq 100); do
    env -i PATH="$PATH" DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply \
        --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetNameOwner string:org.PulseAudio1 \
        >/dev/null 2>&1 && break
    sleep 0.05
done
connections=$(names)

desktop=(env DISPLAY=:97 WAYLAND_DISPLAY=wayland-97 DBUS_SESSION_BUS_ADDRESS="$bus"
    PULSE_SERVER="unix:$work/desktop/runtime/pulse/native" XDG_CONFIG_HOME="$work/desktop")
"${desktop[@]}" "$script" start "$dir" "$kind" || fail "no start from a desktop's environment"
client pactl list short sinks | grep -q $'\tkvnull\t' || fail "the server has no sink kvnull"
# Each dbus-send is a connection of its own; the servers must have added none.
[ "$(names)" -le $((connections + 1)) ] || fail "the server connected to the session bus"

first=$(running_pids)
"$script" start "$dir" "$kind" || fail "no second start"
for pid in $first; do
    [ -d "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" &&
        fail "the first server's process $pid still runs"
done
client pactl info >/dev/null || fail "no server after the second start"

started=$(running_pids)
[ -n "$started" ] || fail "no process recorded"
"$script" stop "$dir" || fail "the stop failed"
for pid in $started; do
    [ -d "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" &&
        fail "process $pid still runs after the stop"
done
[ ! -e "$dir" ] || fail "the stop left $dir"
"$script" stop "$dir" || fail "a second stop failed"

# What a client makes while no server runs there is cleared.
mkdir -p "$dir/home/.config/pulse" "$dir/runtime/pulse"
echo client >"$dir/home/.config/pulse/cookie"
"$script" start "$dir" "$kind" || fail "no start where a client ran before"
! grep -qsx client "$dir/home/.config/pulse/cookie" || fail "the client's files were kept"
client pactl info >/dev/null || fail "no server where a client ran before"
"$script" stop "$dir"

mkdir "$dir"
echo keep >"$dir/notes"
if "$script" start "$dir" "$kind" 2>/dev/null; then
    fail "a folder of other files was taken"
fi
[ "$(cat "$dir/notes" 2>/dev/null)" = keep ] || fail "a folder of other files was changed"
rm -rf "$dir"
exit $((failures > 0))

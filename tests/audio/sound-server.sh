#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts or stops a private sound server for the tests: PulseAudio, or PipeWire with its
# PulseAudio service. Each has one null sink, "kvnull", described as "Null Output", the default
# sink at 100 %. Two kinds are the exact fixtures: 16-bit mono at 44100 Hz, whose monitor
# "kvnull.monitor" gives back exactly the samples played:
#   pulse      the sink loaded with norewinds=1 (without it the monitor loses the first 10-13 ms
#              of each stream)
#   pipewire   the graph allowed to run at 44100 Hz only
# The others are set as users' machines are, and the server converts what it plays:
#   pulse-44100, pulse-48000, pulse-96000   a null sink as it loads by default (rewinds on,
#              16-bit stereo) at that rate
#   pipewire-stock   the graph at its defaults (48000 Hz, the default quantum), a float stereo sink
#   sound-server.sh start DIR [KIND]   starts it (default pulse), runtime folder and home under DIR
#   sound-server.sh stop DIR           stops what was started there, by pid, and removes DIR
# Clients reach it with XDG_RUNTIME_DIR=DIR/runtime HOME=DIR/home.
set -euo pipefail
command=${1:?start or stop}
dir=$(realpath -ms "${2:?folder}")
kind=${3:-pulse}
here=$(cd "$(dirname "$0")" && pwd)
runtime=$dir/runtime
# One line per process started: "PID NAME". It also marks DIR as this script's, for the stop.
pids=$dir/pids

# The servers and this script's own clients get nothing of the caller's environment: a DISPLAY
# or a session bus would let them reach the user's desktop (PulseAudio then fails to start when
# the desktop's server holds its D-Bus name), and PULSE_SERVER or XDG_CONFIG_HOME would point
# pactl at another server.
server_env=(env -i PATH="$PATH" HOME="$dir/home" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8)

running() {
    local pid=$1 name=$2
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] &&
        ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null
}

stop() {
    [ -f "$pids" ] || return 0
    local pid name
    # The last started first: the clients of the graph before the graph.
    while read -r pid name; do
        running "$pid" "$name" || continue
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do
            running "$pid" "$name" || break
            sleep 0.1
        done
        if running "$pid" "$name"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done < <(tac "$pids")
    rm -rf "$dir"
}

fail() {
    echo "sound-server.sh: $*" >&2
    exit 1
}

# On the exit of a start that failed: shows the servers' logs and stops what it started.
abandon_start() {
    local status=$? log
    [ "$status" -eq 0 ] && return
    for log in "$dir"/*.log; do
        [ -f "$log" ] && sed "s|^|$(basename "$log"): |" "$log" >&2
    done
    stop
}

# Starts a server in the background with its output in DIR/NAME.log and records its pid.
launch() {
    local name=$1
    shift
    "${server_env[@]}" "$@" </dev/null >"$dir/$name.log" 2>&1 &
    local pid=$!
    echo "$pid $name" >>"$pids"
    # Until its exec the process still runs this script's shell (then env) under its name.
    for _ in $(seq 200); do
        running "$pid" "$name" && return 0
        [ -d "/proc/$pid" ] || break
        sleep 0.01
    done
    fail "$name did not start"
}

all_running() {
    local pid name
    while read -r pid name; do
        running "$pid" "$name" || return 1
    done <"$pids"
}

# Waits up to 10 s for a condition, as long as every server started runs.
await() {
    for _ in $(seq 200); do
        all_running || fail "a server stopped while starting"
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    fail "timed out waiting for: $*"
}

socket_exists() { [ -S "$1" ]; }
sink_is_ready() {
    "${server_env[@]}" pactl list short sinks 2>/dev/null | grep -q $'^[0-9]*\tkvnull\t' &&
        [ "$("${server_env[@]}" pactl get-default-sink 2>/dev/null)" = kvnull ]
}

# Fails with the package to install when a program is missing.
need() {
    command -v "$1" >/dev/null || fail "$1 is not installed (Debian package $2)"
}

# Starts PulseAudio with the null sink loaded with these arguments; its own description is
# "Null Output".
start_pulse_with() {
    need pulseaudio pulseaudio
    launch pulseaudio pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
        --log-target=stderr --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=kvnull $*"
}

# Starts PipeWire with the graph's configuration CONF, then its session manager and its
# PulseAudio service.
start_pipewire_with() {
    need pipewire pipewire
    need wireplumber wireplumber
    need pipewire-pulse pipewire-pulse
    launch pipewire pipewire -c "$1"
    await socket_exists "$runtime/pipewire-0"
    launch wireplumber env WIREPLUMBER_CONFIG_DIR="$here/wireplumber" wireplumber
    launch pipewire-pulse pipewire-pulse -c "$here/pipewire/pipewire-pulse.conf"
}

start_kind() {
    case $kind in
    pulse) start_pulse_with format=s16le rate=44100 channels=1 norewinds=1 ;;
    pulse-44100 | pulse-48000 | pulse-96000) start_pulse_with "rate=${kind#pulse-}" ;;
    pipewire) start_pipewire_with "$here/pipewire/pipewire.conf" ;;
    pipewire-stock)
        # The exact graph's file with PipeWire's own defaults for the clock and the sink.
        sed -e 's/^\( *default\.clock\.rate *=\).*/\1 48000/' \
            -e 's/^\( *default\.clock\.allowed-rates *=\).*/\1 [ 48000 ]/' \
            -e 's/^\( *audio\.format *=\).*/\1 F32/' \
            -e 's/^\( *audio\.rate *=\).*/\1 48000/' \
            -e 's/^\( *audio\.channels *=\).*/\1 2/' \
            -e 's/^\( *audio\.position *=\).*/\1 [ FL FR ]/' \
            "$here/pipewire/pipewire.conf" >"$dir/pipewire.conf"
        start_pipewire_with "$dir/pipewire.conf"
        ;;
    esac
}

case $command in
start)
    case $kind in
    pulse | pulse-44100 | pulse-48000 | pulse-96000 | pipewire | pipewire-stock) ;;
    *) echo "sound-server.sh: unknown server kind $kind" >&2 && exit 2 ;;
    esac
    stop
    # Clients pointed at DIR before its server ran leave their runtime folder and home there;
    # anything else in it is not this script's to clear.
    if [ -e "$dir" ] && { [ -L "$dir" ] || [ ! -O "$dir" ] ||
        ls -A "$dir" | grep -qvx -e runtime -e home -e pipewire.conf; }; then
        echo "sound-server.sh: $dir is in use and not a sound server's folder" >&2
        exit 1
    fi
    socket=$runtime/pulse/native
    if [ "$(printf %s "$socket" | wc -c)" -gt 107 ]; then
        echo "sound-server.sh: the socket path $socket is longer than a Unix socket's 107 bytes" >&2
        exit 2
    fi
    trap abandon_start EXIT
    rm -rf "$runtime" "$dir/home" "$dir/pipewire.conf"
    mkdir -p "$dir"
    : >"$pids"
    mkdir -p -m 700 "$runtime"
    mkdir -p "$dir/home/.config/pulse"
    # No client spawns a server of its own in this folder, also after this one stopped.
    echo "autospawn = no" >"$dir/home/.config/pulse/client.conf"
    need pactl pulseaudio-utils
    start_kind
    await socket_exists "$socket"
    await "${server_env[@]}" pactl info
    "${server_env[@]}" pactl set-default-sink kvnull
    await sink_is_ready
    "${server_env[@]}" pactl set-sink-volume kvnull 100%
    trap - EXIT
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start DIR [pulse|pipewire] | stop DIR" >&2
    exit 2
    ;;
esac

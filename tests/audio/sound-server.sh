#!/usr/bin/env bash
# Starts or stops a private PulseAudio server with one null sink, "kvnull" (16-bit mono at
# 44100 Hz, so its monitor gives back exactly the samples played), for the tests.
#   sound-server.sh start DIR   starts it with its runtime folder and home under DIR
#   sound-server.sh stop DIR    stops the server started there, by its pid
# Clients reach it with XDG_RUNTIME_DIR=DIR/runtime HOME=DIR/home.
set -euo pipefail
command=${1:?start or stop}
dir=${2:?folder}
runtime=$dir/runtime
pidfile=$runtime/pulse/pid

stop() {
    [ -f "$pidfile" ] || return 0
    local pid
    pid=$(cat "$pidfile")
    if kill "$pid" 2>/dev/null; then
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    rm -f "$pidfile"
}

case $command in
start)
    stop
    mkdir -p "$runtime" "$dir/home"
    chmod 700 "$runtime"
    export XDG_RUNTIME_DIR=$runtime HOME=$dir/home
    # Without norewinds the monitor loses the first 10-13 ms of each stream.
    pulseaudio -D --exit-idle-time=-1 --system=false -n --log-target=stderr \
        --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=kvnull format=s16le rate=44100 channels=1 norewinds=1" \
        2>"$dir/server.log"
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
    pactl set-default-sink kvnull
    pactl set-sink-volume kvnull 100%
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac

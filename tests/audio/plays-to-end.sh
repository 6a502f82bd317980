#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures how often kelvaro-render's tones are heard to their end on one kind of private sound
# server (any kind of sound-server.sh): N plays each of a timed tone, a sweep and a looped tone
# stopped by SIGINT, counting those that end with status 0 and no message.
#   plays-to-end.sh KELVARO_RENDER KIND [N]
set -uo pipefail
render=${1:?kelvaro-render}
kind=${2:?server kind}
count=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d "/tmp/kelvaro-plays-XXXXXX")
trap '"$here/sound-server.sh" stop "$dir/server"; rm -rf "$dir"' EXIT
"$here/sound-server.sh" start "$dir/server" "$kind" || exit 1
export XDG_RUNTIME_DIR=$dir/server/runtime HOME=$dir/server/home

# Runs one play; counts it when it ends with status 0 and prints nothing on stderr.
heard=0
play() {
    if timeout 15 "$render" "$@" >/dev/null 2>"$dir/err" && [ ! -s "$dir/err" ]; then
        heard=$((heard + 1))
    else
        sed "s/^/  /" "$dir/err" >&2
    fi
}
looped() {
    "$render" --play --loop >/dev/null 2>"$dir/err" &
    local pid=$!
    sleep 1.5
    kill -INT "$pid"
    wait "$pid"
    # The default action of SIGINT ends it once the tone is stopped in order.
    local status=$?
    { [ "$status" -eq 0 ] || [ "$status" -eq 130 ]; } && [ ! -s "$dir/err" ] &&
        heard=$((heard + 1))
}
for what in tone sweep loop; do
    heard=0
    for _ in $(seq "$count"); do
        case $what in
        tone) play --play --duration 1 ;;
        sweep) play --play --mode sweep --duration 1 ;;
        loop) looped ;;
        esac
    done
    echo "$kind $what: $heard of $count heard to their end"
done

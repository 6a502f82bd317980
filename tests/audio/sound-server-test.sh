#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the sound tests rely on from a server that sound-server.sh started in DIR: the sink
# "kvnull", "Null Output", mono at 44100 Hz (16-bit on PulseAudio), the default sink at 100 %, and
# a monitor that gives back exactly the samples played, every 16-bit value, to the last sample,
# read by RECORD_MONITOR and compared by SAME_SOUND as the sound tests read and compare it.
set -euo pipefail
dir=${1:?folder}
record_monitor=${2:?record_monitor}
same_sound=${3:?same_sound}
client=(env -i PATH="$PATH" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime")
work=$(mktemp -d)
monitor=
trap '[ -n "$monitor" ] && kill "$monitor" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

sink=$("${client[@]}" pactl list sinks | awk '/^Sink #/ { mine = 0 } /Name: kvnull$/ { mine = 1 } mine')
[ -n "$sink" ] || fail "no sink kvnull"
grep -qx $'\tDescription: Null Output' <<<"$sink" || fail "the description is not \"Null Output\""
grep -q $'^\tSample S[a-z]*: .* 1ch 44100Hz$' <<<"$sink" || fail "the sink is not mono at 44100 Hz"
# PipeWire's PulseAudio service shows every sink in its processing format, 32-bit float.
if [ "$("${client[@]}" pactl info | sed -n 's/^Server Name: //p')" = pulseaudio ]; then
    grep -q $'^\tSample S[a-z]*: s16le ' <<<"$sink" || fail "the sink is not 16-bit"
fi
grep -q $'^\tVolume: mono: 65536 / 100% ' <<<"$sink" || fail "the volume is not 100 %"
[ "$("${client[@]}" pactl get-default-sink)" = kvnull ] || fail "kvnull is not the default sink"

# Every 16-bit value once, then 300 samples more, so the length is no multiple of a server's
# processing block.
perl -e 'print pack("s<*", -32768 .. 32767, map { $_ * 97 - 15000 } 1 .. 300)' >"$work/played.raw"
"${client[@]}" "$record_monitor" "$work/heard.raw" 10 2>"$work/monitor.log" &
monitor=$!
for _ in $(seq 300); do
    [ -s "$work/heard.raw" ] && break
    sleep 0.01
done
[ -s "$work/heard.raw" ] || fail "the monitor gives nothing"
"${client[@]}" pacat --format=s16le --rate=44100 --channels=1 --raw "$work/played.raw"
sleep 0.3
kill "$monitor"
wait "$monitor" || true
monitor=
# The samples heard, without the silence before and after, must be the samples played.
"$same_sound" "$work/heard.raw" "$work/played.raw:1" ||
    fail "the monitor did not give back the samples played"
exit $((failures > 0))

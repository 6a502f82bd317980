#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A script given on the command line plays its tone and sweep lines on the sound server's null
# sink, sample for sample as kelvaro-render computes them, and the program then exits with 0.
. "$(dirname "$0")/e2e-lib.sh"
[ -n "${KELVARO_TEST_SOUND_SERVER:-}" ] || e2e_fail "KELVARO_TEST_SOUND_SERVER is not set"

script="$e2e_dir/two lines.kvs"
printf 'tone 440 2 -6 0\r\nsweep 200 3000 1 -3 2\r\nend\r\n' >"$script"
"$KELVARO_E2E_RENDER" --mode tone --freq 440 --duration 2 --level -6 --wave sine --block \
    -o "$e2e_dir/tone.raw"
"$KELVARO_E2E_RENDER" --mode sweep --init 200 --final 3000 --duration 1 --level -3 \
    --wave triangle -o "$e2e_dir/sweep.raw"

# The monitor gives silence while nothing plays: once its file grows, the capture runs.
e2e_start "$KELVARO_E2E_RECORD_MONITOR" "$e2e_dir/capture.raw" 100 2>"$e2e_dir/monitor.log"
capture=$e2e_pid
for _ in $(seq 100); do
    [ -s "$e2e_dir/capture.raw" ] && break
    sleep 0.05
done
[ -s "$e2e_dir/capture.raw" ] || e2e_fail "the monitor gives nothing: $(cat "$e2e_dir/monitor.log")"

e2e_start "$KELVARO_E2E_PROGRAM" "$script"
program=$e2e_pid
e2e_window '^Running Script\.\.\.$' >/dev/null
e2e_wait_exit "$program" 60
[ "$e2e_status" -eq 0 ] || e2e_fail "the program exited with $e2e_status"
# Let the monitor deliver the last samples played before the capture ends.
sleep 0.3
kill "$capture"
wait "$capture" || true

# A tone plays its one-second block once per second of its duration; a sweep plays once.
"$KELVARO_E2E_SAME_SOUND" "$e2e_dir/capture.raw" "$e2e_dir/tone.raw:2" "$e2e_dir/sweep.raw:1" ||
    e2e_fail "the sound played differs from kelvaro-render's"

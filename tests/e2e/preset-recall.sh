#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A preset file given on the command line fills the memory slots: F1 brings the first one into the
# controls, and the export (Ctrl+T, to a file named in its dialog) writes the sweep those controls
# describe, sample for sample as kelvaro-render computes it.
. "$(dirname "$0")/e2e-lib.sh"

preset=$e2e_dir/slots.kvr
{
    printf '%s\r\n' 300 3000 1 -3 1 0
    for _ in 2 3 4; do printf '%s\r\n' 100 1000 2 -10 0 0; done
} >"$preset"
"$KELVARO_E2E_RENDER" --mode sweep --init 300 --final 3000 --duration 1 --level -3 \
    --wave square -o "$e2e_dir/expected.raw"

e2e_start "$KELVARO_E2E_PROGRAM" "$preset"
program=$e2e_pid
main=$(e2e_window '^Kelvaro V2\.0$')
e2e_keys "$main" F1 ctrl+t
dialog=$(e2e_window '^Save As$')
exported=$e2e_dir/exported.raw
e2e_keys "$dialog" ctrl+a
xdotool type --delay 20 "$exported"
xdotool key Return
for _ in $(seq 100); do
    [ -s "$exported" ] && break
    sleep 0.1
done
e2e_keys "$main" ctrl+x
e2e_wait_exit "$program" 30
[ "$e2e_status" -eq 0 ] || e2e_fail "the program exited with $e2e_status"

cmp "$e2e_dir/expected.raw" "$exported" || e2e_fail "the export differs from the first slot's sweep"

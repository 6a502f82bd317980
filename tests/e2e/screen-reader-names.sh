#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A screen reader reads every window of the program over the accessibility bus: the main window
# with the slider window and the about box open, then the progress window of a script run
# (screen-reader-names.py says what it checks). On its own session bus with the accessibility bus
# of at-spi2-core.
. "$(dirname "$0")/accessibility-bus.sh"
read_names=$(dirname "$0")/screen-reader-names.py

e2e_start "$KELVARO_E2E_PROGRAM"
program=$e2e_pid
main=$(e2e_window '^Kelvaro V2\.0$')
e2e_keys "$main" ctrl+f
e2e_window '^Frequency$' >/dev/null
e2e_keys "$main" alt+h a
about=$(e2e_window '^About$')
timeout 60 /usr/bin/python3 "$read_names" || e2e_fail "the windows do not read as they should"
e2e_keys "$about" Return
e2e_keys "$main" ctrl+x
e2e_wait_exit "$program" 10

script=$e2e_dir/delay.kvs
printf 'delay 30\r\nend\r\n' >"$script"
e2e_start "$KELVARO_E2E_PROGRAM" "$script"
e2e_window '^Running Script\.\.\.$' >/dev/null
timeout 60 /usr/bin/python3 "$read_names" script || e2e_fail "the progress window does not read"

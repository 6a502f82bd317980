#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The script progress window asks for no close box, yet the window manager closes it on Alt+F4:
# that is Cancel. A script given on the command line then ends at once with status 0, instead of
# playing its minute-long tone with nothing on the screen.
. "$(dirname "$0")/e2e-lib.sh"
e2e_window_manager

script=$e2e_dir/long.kvs
printf 'tone 1000 60 0 0\r\nend\r\n' >"$script"
e2e_start "$KELVARO_E2E_PROGRAM" "$script"
program=$e2e_pid
popup=$(e2e_window '^Running Script\.\.\.$')
e2e_activate "$popup"
e2e_keys "$popup" alt+F4
e2e_wait_exit "$program" 10
[ "$e2e_status" -eq 0 ] || e2e_fail "the program exited with $e2e_status"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two arguments show "Parameter error" instead of the main window (and say so in one line on
# standard error), and the program exits with 0 once the box is closed; a preset file with a bad
# number shows "Application Error" and the program exits with 1, without showing the main window
# either time.
. "$(dirname "$0")/e2e-lib.sh"

# Sends Return to the one box that window-title regex TITLE names, checks that the main window
# never showed, and waits for the exit status of the program PID.
close_box() {
    local title=$1 pid=$2 box
    box=$(e2e_window "$title")
    [ -z "$(xdotool search --onlyvisible --name '^Kelvaro V2\.0$')" ] ||
        e2e_fail "the main window shows beside the box"
    e2e_keys "$box" Return
    e2e_wait_exit "$pid" 30
}

e2e_start "$KELVARO_E2E_PROGRAM" one two 2>"$e2e_dir/err"
close_box '^Kelvaro$' "$e2e_pid"
[ "$e2e_status" -eq 0 ] || e2e_fail "two arguments: exit status $e2e_status, not 0"
if [ "$(wc -l <"$e2e_dir/err")" -ne 1 ] || ! grep -q '^kelvaro: Parameter error' "$e2e_dir/err"; then
    e2e_fail "two arguments: standard error was: $(cat "$e2e_dir/err")"
fi

printf '%s\r\n' 300 3000 1 -3 'one' 0 >"$e2e_dir/bad.kvr"
e2e_start "$KELVARO_E2E_PROGRAM" "$e2e_dir/bad.kvr"
close_box '^Application Error$' "$e2e_pid"
[ "$e2e_status" -eq 1 ] || e2e_fail "a bad preset file: exit status $e2e_status, not 1"

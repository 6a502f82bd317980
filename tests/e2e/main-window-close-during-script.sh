#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Under openbox, the greyed-out main window refuses the window manager's close (its close box, as
# wmctrl asks for it) while a script from File > Run Script runs, in a tone and while a pause box
# waits: the window stays, the run goes on to its end, and the program then takes input again
# (Ctrl+X ends it).
. "$(dirname "$0")/e2e-lib.sh"
e2e_window_manager

e2e_start "$KELVARO_E2E_PROGRAM"
program=$e2e_pid
main=$(e2e_window '^Kelvaro V2\.0$')

# As e2e_window, for windows that come while others go (the file dialog's), which a single
# search may fail on: searched again until the window is there.
find_window() {
    local found
    for _ in $(seq 300); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && echo "$found" && return 0
        sleep 0.1
    done
    e2e_fail "no window named '$1'"
}

# Runs the script through File > Run Script and its file dialog.
run_script() {
    e2e_keys "$main" ctrl+r
    local dialog
    dialog=$(find_window '^Open$')
    # The dialog reads its folder before it takes keys.
    sleep 1
    timeout 10 xdotool windowfocus --sync "$dialog" || e2e_fail "cannot focus the file dialog"
    xdotool type --delay 20 "$1"
    xdotool key Return
    find_window '^Running Script\.\.\.$' >/dev/null
}

# Asks the window manager to close the main window; it must still be there after a while.
close_main_window() {
    wmctrl -i -c "$main" || e2e_fail "wmctrl cannot ask to close the main window"
    sleep 1
    xdotool search --onlyvisible --name '^Kelvaro V2\.0$' >/dev/null ||
        e2e_fail "the main window went away during the script ($1)"
    kill -0 "$program" 2>/dev/null || e2e_fail "the program ended during the script ($1)"
}

# Waits for the run to end: the progress window goes away.
wait_for_run_end() {
    for _ in $(seq 150); do
        xdotool search --onlyvisible --name '^Running Script\.\.\.$' >/dev/null || return 0
        sleep 0.1
    done
    e2e_fail "the script did not end ($1)"
}

tone=$e2e_dir/tone.kvs
printf 'tone 440 3 -6 0\r\ndelay 2\r\nend\r\n' >"$tone"
run_script "$tone"
sleep 0.5
close_main_window tone
wait_for_run_end tone

pause=$e2e_dir/pause.kvs
printf 'pause\r\ndelay 1\r\nend\r\n' >"$pause"
run_script "$pause"
box=$(find_window '^Kelvaro$')
close_main_window pause
e2e_keys "$box" Return
wait_for_run_end pause

xdotool search --onlyvisible --name '^Kelvaro V2\.0$' >/dev/null ||
    e2e_fail "the main window went away after the scripts"
e2e_keys "$main" ctrl+x
e2e_wait_exit "$program" 10
[ "$e2e_status" -eq 0 ] || e2e_fail "the program exited with $e2e_status"

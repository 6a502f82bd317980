#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Under a window manager, the About box belongs to the main window: a click on the disabled main
# window leaves the box above it with the keys, Enter closes it, and the main window then takes
# input again (Ctrl+X ends the program).
. "$(dirname "$0")/e2e-lib.sh"
e2e_window_manager

e2e_start "$KELVARO_E2E_PROGRAM"
program=$e2e_pid
main=$(e2e_window '^Kelvaro V2\.0$')
e2e_keys "$main" alt+h a
about=$(e2e_window '^About$')
about_hex=$(printf '0x%x' "$about")
main_hex=$(printf '0x%x' "$main")
xprop -id "$about" WM_TRANSIENT_FOR | grep -q "$main_hex" ||
    e2e_fail "the About box is not the main window's: $(xprop -id "$about" WM_TRANSIENT_FOR)"
xprop -id "$about" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL ||
    e2e_fail "the About box is not modal"

# A click on the main window where the box does not cover it.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 8)) $((Y + HEIGHT / 2)) click 1
sleep 0.5
[ "$(e2e_stacking | awk '{print $NF}')" = "$about_hex" ] ||
    e2e_fail "the box went behind the main window: stacking $(e2e_stacking)"
[ "$(xdotool getactivewindow)" = "$about" ] ||
    e2e_fail "the keys went to the disabled main window"

xdotool key Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^About$' >/dev/null || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^About$' >/dev/null && e2e_fail "Enter did not close the box"
e2e_keys "$main" ctrl+x
e2e_wait_exit "$program" 10
[ "$e2e_status" -eq 0 ] || e2e_fail "the program exited with $e2e_status"

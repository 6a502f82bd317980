#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Under openbox, which puts an icon and three buttons beside the caption, the message boxes
# "Kelvaro" (two arguments) and "Application Error" (a bad preset) show their caption whole: it
# stands in their title bars pixel for pixel as openbox draws it in a window wide enough for any
# caption (caption-shown-whole.py).
. "$(dirname "$0")/e2e-lib.sh"
e2e_window_manager
whole=$(dirname "$0")/caption-shown-whole.py

# Prints the title bar of the managed window WINDOW as "x y width height", from the frame that
# openbox puts around it.
title_bar() {
    local x y width left right top
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $NF}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $NF}')
    width=$(xwininfo -id "$1" | awk '/Width:/ {print $NF}')
    read -r left right top _ < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    # Less the frame's border above and the line below the title.
    echo "$((x - left)) $((y - top + 1)) $((width + left + right)) $((top - 2))"
}

# Keeps a copy of the screen once WINDOW is the active window.
capture_active() {
    e2e_activate "$1"
    # What openbox draws for the change of state.
    sleep 0.5
    cp "$e2e_dir/Xvfb_screen0" "$2"
}

# Prints the id of the window named CAPTION other than the reference window WIDE, waiting for it.
box_named() {
    local found
    for _ in $(seq 300); do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$2" |
            head -n 1) || true
        [ -n "$found" ] && xwininfo -id "$found" >/dev/null 2>&1 && echo "$found" && return 0
        sleep 0.1
    done
    e2e_fail "no box named '$1'"
}

# Whether the box named CAPTION shows it whole beside the reference window WIDE: both drawn
# inactive on one screen while a third window is active, asked again a few times, since a screen
# taken under load may hold a title bar that is still being drawn.
caption_whole() {
    local caption=$1 wide=$2 box
    for _ in $(seq 10); do
        box=$(box_named "$caption" "$wide")
        capture_active "$focus" "$e2e_dir/screen.xwd"
        /usr/bin/python3 "$whole" "$e2e_dir/screen.xwd" "$(title_bar "$wide")" \
            "$e2e_dir/screen.xwd" "$(title_bar "$box")" && return 0
    done
    return 1
}

xdotool mousemove 1000 700
# The window that holds the focus while the others are looked at, below them.
e2e_start xmessage -title focus -geometry 120x40+0+600 focus
focus=$(e2e_window '^focus$')
printf '%s\r\n' 300 3000 1 -3 'one' 0 >"$e2e_dir/bad.kvr"
for caption in Kelvaro 'Application Error'; do
    # At the top left of the screen, above the box in its middle.
    e2e_start xmessage -title "$caption" -geometry 700x60+0+0 reference
    reference=$e2e_pid
    wide=$(e2e_window "^$caption\$")
    if [ "$caption" = Kelvaro ]; then
        e2e_start "$KELVARO_E2E_PROGRAM" one two
    else
        e2e_start "$KELVARO_E2E_PROGRAM" "$e2e_dir/bad.kvr"
    fi
    program=$e2e_pid
    caption_whole "$caption" "$wide" ||
        e2e_fail "the box \"$caption\" does not show its caption whole"
    e2e_keys "$(box_named "$caption" "$wide")" Return
    e2e_wait_exit "$program" 10
    kill "$reference"
    e2e_wait_exit "$reference" 10
done

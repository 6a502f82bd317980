#!/usr/bin/env bash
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

# Keeps a copy of the screen once WINDOW is active and drawn so.
capture_active() {
    timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1 ||
        timeout 10 xdotool windowfocus --sync "$1" || e2e_fail "cannot activate window $1"
    xdotool mousemove 0 0
    sleep 0.5
    cp "$e2e_dir/Xvfb_screen0" "$2"
}

printf '%s\r\n' 300 3000 1 -3 'one' 0 >"$e2e_dir/bad.kvr"
for caption in Kelvaro 'Application Error'; do
    e2e_start xmessage -title "$caption" -geometry 700x60 reference
    reference=$e2e_pid
    wide=$(e2e_window "^$caption\$")
    capture_active "$wide" "$e2e_dir/reference.xwd"
    wide_bar=$(title_bar "$wide")
    kill "$reference"
    e2e_wait_exit "$reference" 10

    if [ "$caption" = Kelvaro ]; then
        e2e_start "$KELVARO_E2E_PROGRAM" one two
    else
        e2e_start "$KELVARO_E2E_PROGRAM" "$e2e_dir/bad.kvr"
    fi
    program=$e2e_pid
    box=$(e2e_window "^$caption\$")
    capture_active "$box" "$e2e_dir/box.xwd"
    /usr/bin/python3 "$whole" "$e2e_dir/reference.xwd" "$wide_bar" "$e2e_dir/box.xwd" \
        "$(title_bar "$box")" || e2e_fail "the box \"$caption\" does not show its caption whole"
    e2e_keys "$box" Return
    e2e_wait_exit "$program" 10
done

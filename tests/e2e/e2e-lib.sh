# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the end-to-end tests: a private X server, temporary home and XDG folders, and the
# programs started under them, each ended by its pid when the test ends, however it ends.
# The test's environment names the programs: KELVARO_E2E_PROGRAM (kelvaro), KELVARO_E2E_RENDER
# (kelvaro-render), KELVARO_E2E_SAME_SOUND, KELVARO_E2E_RECORD_MONITOR; KELVARO_TEST_SOUND_SERVER
# the sound server's folder.
set -euo pipefail

e2e_pids=()
e2e_dir=$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-e2e.XXXXXX")

e2e_cleanup() {
    local pid
    for pid in "${e2e_pids[@]}"; do
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 30); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$e2e_dir"
}
trap e2e_cleanup EXIT
trap 'exit 124' TERM INT

e2e_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts a command in the background and keeps its pid for the clean-up; the pid is in e2e_pid.
e2e_start() {
    "$@" &
    e2e_pid=$!
    e2e_pids+=("$e2e_pid")
}

# Waits at most SECONDS for the process PID to end and sets e2e_status to its exit status.
# shellcheck disable=SC2034 # e2e_status is for the tests that source this file
e2e_wait_exit() {
    local pid=$1 seconds=$2
    for _ in $(seq $((seconds * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && e2e_fail "process $pid still runs after $seconds s"
    e2e_status=0
    wait "$pid" || e2e_status=$?
}

# Starts PROGRAM without arguments and ends it from its File menu (Ctrl+X); it must exit with 0.
e2e_start_and_exit() {
    e2e_start "$1"
    local pid=$e2e_pid main
    main=$(e2e_window '^Kelvaro V2\.0$')
    e2e_keys "$main" ctrl+x
    e2e_wait_exit "$pid" 30
    [ "$e2e_status" -eq 0 ] || e2e_fail "$1 exited with $e2e_status"
}

# Opens the script FILE as a file manager does (gio open, which reads the registered types and
# the desktop entry) and sets e2e_opened to the pid of the program that runs it, taken from its
# progress window, since gio starts it detached; the clean-up ends it.
# shellcheck disable=SC2034 # e2e_opened is for the tests that source this file
e2e_open_script() {
    local window
    gio open "$1" || e2e_fail "gio cannot open $1"
    window=$(e2e_window '^Running Script\.\.\.$')
    e2e_opened=$(xdotool getwindowpid "$window")
    e2e_pids+=("$e2e_opened")
}

# Waits at most 30 s for the process PID, which is not a child of the test, to end: it has ended
# once it is gone or a zombie left to its new parent.
e2e_wait_detached() {
    local state
    for _ in $(seq 300); do
        state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || true)
        if [ -z "$state" ] || [ "$state" = Z ]; then
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "the program still runs 30 s after its script began"
}

# Prints the id of the first window whose title matches the regular expression, waiting for it
# at most 30 s.
e2e_window() {
    timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1 ||
        e2e_fail "no window named '$1'"
}

# Starts a window manager (openbox, with its default key bindings) on the test's X server and
# waits until it manages the screen.
e2e_window_manager() {
    # Its themes are in the system's data folders, which the program's environment hides.
    e2e_start env XDG_DATA_DIRS=/usr/local/share:/usr/share openbox \
        --config-file /etc/xdg/openbox/rc.xml >"$e2e_dir/openbox.log" 2>&1
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    e2e_fail "openbox did not start: $(cat "$e2e_dir/openbox.log")"
}

# Prints the ids of the managed windows from the bottom of the stack to its top, in hex.
e2e_stacking() {
    xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'
}

# Makes WINDOW the window manager's active window and waits until the manager says so: its own
# key bindings (Alt+F4) act on the window it holds active, which under load can still be the
# one before a new window.
e2e_activate() {
    local active
    timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1 ||
        timeout 10 xdotool windowfocus --sync "$1" || e2e_fail "cannot activate window $1"
    for _ in $(seq 50); do
        active=$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //')
        [ "$((active))" -eq "$1" ] && return 0
        sleep 0.1
    done
    e2e_fail "window $1 did not become active"
}

# Gives the keyboard focus to WINDOW and sends it the keys that follow.
e2e_keys() {
    local window=$1
    shift
    timeout 10 xdotool windowfocus --sync "$window" || e2e_fail "cannot focus window $window"
    xdotool key --clearmodifiers --delay 50 "$@"
}

# Each test has its own home, XDG folders and X server (at 120 dpi, on the first free display),
# whose screen can be read in $e2e_dir/Xvfb_screen0 (an XWD image that follows the screen).
export HOME=$e2e_dir/home XDG_CONFIG_HOME=$e2e_dir/config XDG_DATA_HOME=$e2e_dir/data
export XDG_DATA_DIRS=$e2e_dir/system-data XDG_RUNTIME_DIR=$e2e_dir/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_DATA_DIRS" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QT_FONT_DPI=120
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION

e2e_start Xvfb -displayfd 3 -dpi 120 -screen 0 1024x768x24 -nolisten tcp -fbdir "$e2e_dir" \
    3>"$e2e_dir/display" 2>"$e2e_dir/xvfb.log"
for _ in $(seq 100); do
    [ -s "$e2e_dir/display" ] && break
    sleep 0.1
done
[ -s "$e2e_dir/display" ] || e2e_fail "Xvfb did not start: $(cat "$e2e_dir/xvfb.log")"
DISPLAY=:$(head -n 1 "$e2e_dir/display")
export DISPLAY

# Points the sound clients at the test's sound server; without one, the program plays on the
# silent null device.
if [ -n "${KELVARO_TEST_SOUND_SERVER:-}" ]; then
    export PULSE_SERVER=unix:$KELVARO_TEST_SOUND_SERVER/runtime/pulse/native
    export PULSE_COOKIE=$KELVARO_TEST_SOUND_SERVER/home/.config/pulse/cookie
else
    export KELVARO_AUDIO=null
fi

# In the sanitizer build a finding ends the program with 86, never with a status a test expects;
# the D-Bus library's own leak is left out, without a word on standard error.
e2e_sanitizer_options="exitcode=86"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$e2e_sanitizer_options"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}$e2e_sanitizer_options"
e2e_suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan.supp
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$e2e_suppressions:print_suppressions=0"

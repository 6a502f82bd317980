#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --help, -h and --version print without a display and leave the user's folders as they were;
# a write error on standard output fails with the reason. Without a display the program says so
# in one line and exits with 1, whichever way the display is missing; offscreen needs none.
. "$(dirname "$0")/e2e-lib.sh"

user_files() {
    find "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" | sort
}
before=$(user_files)
out=$e2e_dir/out
err=$e2e_dir/err

for option in --help -h --version; do
    status=0
    env -u DISPLAY "$KELVARO_E2E_PROGRAM" "$option" >"$out" 2>"$err" || status=$?
    [ "$status" -eq 0 ] || e2e_fail "$option: exit status $status"
    [ ! -s "$err" ] || e2e_fail "$option wrote on standard error: $(cat "$err")"
    case $option in
    --version) grep -qx 'kelvaro [0-9.]*' "$out" || e2e_fail "--version printed: $(cat "$out")" ;;
    *) grep -q '^Usage: kelvaro \[FILE\]$' "$out" || e2e_fail "$option printed: $(cat "$out")" ;;
    esac

    status=0
    "$KELVARO_E2E_PROGRAM" "$option" >/dev/full 2>"$err" || status=$?
    [ "$status" -eq 1 ] || e2e_fail "$option into /dev/full: exit status $status, not 1"
    grep -q '^kelvaro: .*No space left on device$' "$err" ||
        e2e_fail "$option into /dev/full said: $(cat "$err")"
done

# A display number that no server has: one past the highest socket there is.
last=$(find /tmp/.X11-unix -name 'X*' 2>/dev/null | sed 's/.*X//' | sort -n | tail -n 1)
absent=:$((${last:-0} + 1000))
no_display() {
    local what=$1
    shift
    status=0
    env -u WAYLAND_DISPLAY "$@" "$KELVARO_E2E_PROGRAM" >"$out" 2>"$err" || status=$?
    [ "$status" -eq 1 ] || e2e_fail "$what: exit status $status, not 1: $(cat "$err")"
    if [ "$(wc -l <"$err")" -ne 1 ] || ! grep -q '^kelvaro: no display could be opened' "$err"; then
        e2e_fail "$what: standard error was: $(cat "$err")"
    fi
}
no_display "no DISPLAY, Qt's default platform" -u DISPLAY -u QT_QPA_PLATFORM
no_display "no DISPLAY, the X platform" -u DISPLAY QT_QPA_PLATFORM=xcb
no_display "DISPLAY=$absent" DISPLAY="$absent"
grep -qF "(DISPLAY=$absent)" "$err" || e2e_fail "the display tried is not named: $(cat "$err")"

[ "$(user_files)" = "$before" ] || e2e_fail "the user's folders changed: $(user_files)"

# A platform that needs no display starts as before, and Qt's warnings while it starts (here the
# missing runtime folder) are still printed once it has.
printf 'end\r\n' >"$e2e_dir/end.kvs"
status=0
env -u DISPLAY -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen "$KELVARO_E2E_PROGRAM" \
    "$e2e_dir/end.kvs" >"$out" 2>"$err" || status=$?
[ "$status" -eq 0 ] || e2e_fail "offscreen: exit status $status: $(cat "$err")"
grep -q 'XDG_RUNTIME_DIR not set' "$err" || e2e_fail "offscreen: Qt's warning is lost: $(cat "$err")"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# File names that are no UTF-8 open their files, given on the command line and opened from the
# desktop (gio open, through the desktop entry's %f): the scripts run and the program ends by
# itself, the preset fills the slots and the window opens, and no error is shown.
. "$(dirname "$0")/e2e-lib.sh"

for name in $'caf\xe9.kvs' $'\xff\xfe.kvs'; do
    printf 'end\r\n' >"$e2e_dir/$name"
    e2e_start "$KELVARO_E2E_PROGRAM" "$e2e_dir/$name"
    e2e_wait_exit "$e2e_pid" 30
    [ "$e2e_status" -eq 0 ] || e2e_fail "$(printf %q "$name"): exit status $e2e_status"
done

preset=$e2e_dir/$'\xff.kvr'
for _ in 1 2 3 4; do printf '%s\r\n' 300 3000 1 -3 1 0; done >"$preset"
e2e_start "$KELVARO_E2E_PROGRAM" "$preset"
program=$e2e_pid
main=$(e2e_window '^Kelvaro V2\.0$')
if xdotool search --onlyvisible --name '^Application Error$' >/dev/null; then
    e2e_fail "the preset: an error box shows"
fi
# This first start has registered the file types for the desktop.
e2e_keys "$main" ctrl+x
e2e_wait_exit "$program" 30
[ "$e2e_status" -eq 0 ] || e2e_fail "the preset: exit status $e2e_status"

script=$e2e_dir/$'caf\xe9 delay.kvs'
printf 'delay 2\r\nend\r\n' >"$script"
e2e_open_script "$script"
[ "$(tr '\0' '\n' <"/proc/$e2e_opened/cmdline")" = "$KELVARO_E2E_PROGRAM"$'\n'"$script" ] ||
    e2e_fail "the program was started as: $(tr '\0' ' ' <"/proc/$e2e_opened/cmdline")"
# A name that did not reach open() would leave an error box, and the program, waiting.
e2e_wait_detached "$e2e_opened"

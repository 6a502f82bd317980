#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Opening a .kvs file as a file manager does (gio open, which reads the registered types and the
# desktop entry) runs the script with the program from its own folder, here one whose name needs
# the quoting and the escapes of desktop entries (a blank, a tab, a quote, a dollar sign, a
# backslash), and the program then ends by itself.
. "$(dirname "$0")/e2e-lib.sh"

program_dir=$e2e_dir/$'my "programs"\t$HOME\\x'
mkdir -p "$program_dir"
cp "$KELVARO_E2E_PROGRAM" "$program_dir/kelvaro"

# The first start registers the types for the program where it runs.
e2e_start_and_exit "$program_dir/kelvaro"

script="$e2e_dir/one delay.kvs"
printf 'delay 3\r\nend\r\n' >"$script"
e2e_open_script "$script"
[ "$(tr '\0' '\n' <"/proc/$e2e_opened/cmdline")" = "$program_dir/kelvaro"$'\n'"$script" ] ||
    e2e_fail "the program was started as: $(tr '\0' ' ' <"/proc/$e2e_opened/cmdline")"
e2e_wait_detached "$e2e_opened"

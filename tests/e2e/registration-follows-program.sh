#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The file types open the program that started last: a start from another folder brings the
# user's desktop entry to it; once an installed program's entry of the same id is in the
# system's data folders, its start removes the user's entry that starts another, and the desktop
# (gio open) starts the installed one.
. "$(dirname "$0")/e2e-lib.sh"

# Copies the program into the folder NAME under the test's folder and prints the copy's path.
program_copy() {
    mkdir -p "$e2e_dir/$1"
    cp "$KELVARO_E2E_PROGRAM" "$e2e_dir/$1/kelvaro"
    echo "$e2e_dir/$1/kelvaro"
}

script=$e2e_dir/short.kvs
printf 'delay 1\r\nend\r\n' >"$script"
# Opens the script as a file manager does and checks which program runs it.
expect_opened_by() {
    local started
    e2e_open_script "$script"
    started=$(tr '\0' '\n' <"/proc/$e2e_opened/cmdline" | head -n 1)
    [ "$started" = "$1" ] || e2e_fail "the script was opened by $started, not $1"
    e2e_wait_detached "$e2e_opened"
}

old_build=$(program_copy old-build)
new_build=$(program_copy new-build)
e2e_start_and_exit "$old_build"
expect_opened_by "$old_build"
e2e_start_and_exit "$new_build"
expect_opened_by "$new_build"

installed=$(program_copy usr/bin)
mkdir -p "$XDG_DATA_DIRS/applications"
sed "s|^Exec=.*|Exec=$installed %f|" "$(dirname "$0")/../../packaging/kelvaro.desktop" \
    >"$XDG_DATA_DIRS/applications/kelvaro.desktop"
e2e_start_and_exit "$installed"
[ ! -e "$XDG_DATA_HOME/applications/kelvaro.desktop" ] ||
    e2e_fail "the user's entry for another program stays beside the installed one"
expect_opened_by "$installed"

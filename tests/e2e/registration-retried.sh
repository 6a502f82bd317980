#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A first start that cannot register the file types shows why, and the next start tries again:
# from a folder whose name is no UTF-8 text (no desktop entry can start the program there) the
# program writes nothing; with the menu's folder unwritable, the MIME package is written but the
# desktop does not know the type yet; once the folder is free, the start completes the
# registration, as xdg-mime sees it.
. "$(dirname "$0")/e2e-lib.sh"

# Starts PROGRAM, answers the message box (captioned "Kelvaro") if EXPECT_BOX is yes, else checks
# that none is shown, and ends the program from its File menu.
start_and_exit() {
    local program=$1 expect_box=$2 pid main box
    e2e_start "$program"
    pid=$e2e_pid
    if [ "$expect_box" = yes ]; then
        box=$(e2e_window '^Kelvaro$')
        e2e_keys "$box" Return
    fi
    main=$(e2e_window '^Kelvaro V2\.0$')
    if [ "$expect_box" = no ] && xdotool search --onlyvisible --name '^Kelvaro$' >/dev/null; then
        e2e_fail "$program showed a message"
    fi
    e2e_keys "$main" ctrl+x
    e2e_wait_exit "$pid" 30
    [ "$e2e_status" -eq 0 ] || e2e_fail "$program exited with $e2e_status"
}

script_type() {
    touch "$e2e_dir/tones.kvs"
    xdg-mime query filetype "$e2e_dir/tones.kvs"
}

odd_dir=$e2e_dir/caf$'\xe9'
mkdir -p "$odd_dir"
cp "$KELVARO_E2E_PROGRAM" "$odd_dir/kelvaro"
start_and_exit "$odd_dir/kelvaro" yes
if [ -e "$XDG_DATA_HOME/mime" ] || [ -e "$XDG_DATA_HOME/applications" ]; then
    e2e_fail "a start that cannot name its program wrote: $(find "$XDG_DATA_HOME")"
fi

echo "a file where the menu's folder belongs" >"$XDG_DATA_HOME/applications"
start_and_exit "$KELVARO_E2E_PROGRAM" yes
[ -f "$XDG_DATA_HOME/mime/packages/kelvaro.xml" ] || e2e_fail "no MIME package was written"
[ "$(script_type)" != application/x-kelvaro-script ] ||
    e2e_fail "the type counts as known after a registration that failed"

rm "$XDG_DATA_HOME/applications"
start_and_exit "$KELVARO_E2E_PROGRAM" no
[ "$(script_type)" = application/x-kelvaro-script ] || e2e_fail "a .kvs file is of type '$(script_type)'"
default=$(xdg-mime query default application/x-kelvaro-script)
[ "$default" = kelvaro.desktop ] || e2e_fail "scripts open with '$default'"

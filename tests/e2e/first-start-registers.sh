#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The first start registers the two file types for the user, so that the desktop's own tools
# know a .kvs file as a script and open it with the program's desktop entry; a second start,
# with the types known, writes nothing in the user's folders.
. "$(dirname "$0")/e2e-lib.sh"

# Every file and folder under the user's folders, with its time of change and size.
user_files() {
    find "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" -printf '%p %T@ %s\n' | sort
}

e2e_start_and_exit "$KELVARO_E2E_PROGRAM"
touch "$e2e_dir/tones.kvs"
filetype=$(xdg-mime query filetype "$e2e_dir/tones.kvs")
[ "$filetype" = application/x-kelvaro-script ] || e2e_fail "a .kvs file is of type '$filetype'"
default=$(xdg-mime query default application/x-kelvaro-script)
[ "$default" = kelvaro.desktop ] || e2e_fail "scripts open with '$default'"
[ -d "$XDG_CONFIG_HOME/KVR" ] || e2e_fail "closing the window made no settings folder"

before=$(user_files)
e2e_start_and_exit "$KELVARO_E2E_PROGRAM"
[ "$(user_files)" = "$before" ] || e2e_fail "the second start changed: $(diff <(echo "$before") <(user_files))"

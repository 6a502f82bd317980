#!/usr/bin/env bash
# Opening a .kvs file as a file manager does (gio open, which reads the registered types and the
# desktop entry) runs the script with the program from its own folder, here one whose name needs
# the quoting and the escapes of desktop entries (a blank, a tab, a quote, a dollar sign, a
# backslash), and the program then ends by itself.
. "$(dirname "$0")/e2e-lib.sh"

program_dir=$e2e_dir/$'my "programs"\t$HOME\\x'
mkdir -p "$program_dir"
cp "$KELVARO_E2E_PROGRAM" "$program_dir/kelvaro"

# The first start registers the types for the program where it runs.
e2e_start "$program_dir/kelvaro"
first=$e2e_pid
main=$(e2e_window '^Kelvaro V2\.0$')
e2e_keys "$main" ctrl+x
e2e_wait_exit "$first" 30
[ "$e2e_status" -eq 0 ] || e2e_fail "the first start exited with $e2e_status"

script="$e2e_dir/one delay.kvs"
printf 'delay 3\r\nend\r\n' >"$script"
gio open "$script" || e2e_fail "gio cannot open the script"
# gio starts the program detached: its pid comes from its window, for the clean-up.
window=$(e2e_window '^Running Script\.\.\.$')
opened=$(xdotool getwindowpid "$window")
e2e_pids+=("$opened")
[ "$(tr '\0' '\n' <"/proc/$opened/cmdline")" = "$program_dir/kelvaro"$'\n'"$script" ] ||
    e2e_fail "the program was started as: $(tr '\0' ' ' <"/proc/$opened/cmdline")"
# Not a child of this test: it has ended once it is gone or a zombie left to its new parent.
for _ in $(seq 300); do
    state=$(awk '{print $3}' "/proc/$opened/stat" 2>/dev/null || true)
    [ -z "$state" ] || [ "$state" = Z ] && exit 0
    sleep 0.1
done
e2e_fail "the program still runs 30 s after its script began"

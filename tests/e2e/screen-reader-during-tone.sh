#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A screen reader walks the window's controls while a timed tone of 4 s plays: its queries are
# answered as they come, so the whole walk ends while the tone still plays (the switch reads
# OFF). A wait that answered one query per 50 ms turn would need about 5 s for the walk.
# Runs on its own session bus with the accessibility bus of at-spi2-core.
. "$(dirname "$0")/accessibility-bus.sh"
walk=$(dirname "$0")/screen-reader-walk.py

e2e_start "$KELVARO_E2E_PROGRAM"
main=$(e2e_window '^Kelvaro V2\.0$')
# From ON: Shift+Tab to Loop (unchecked with Space), Shift+Tab to Duration, typed 4, back to ON.
e2e_keys "$main" shift+Tab space shift+Tab ctrl+a 4 Tab Tab
/usr/bin/python3 "$walk" | grep -q 'switch reads ON$' || e2e_fail "the window is not walked"
xdotool key space
sleep 0.3
result=$(timeout 60 /usr/bin/python3 "$walk") || e2e_fail "the walk failed: $result"
echo "$result"
case $result in
*"switch reads OFF") ;;
*) e2e_fail "the walk ended after the tone: $result" ;;
esac

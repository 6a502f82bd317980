#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kelvaro_build of scripts/common.sh on a small project of its own: a build folder is configured
# anew when KELVARO_CMAKE_ARGS changes, an argument left out goes back to its default, and the
# same arguments configure nothing. Argument: scripts/common.sh.
set -euo pipefail
common=$(realpath "$1")
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Each configuration appends the value it sees of the option to configured.txt.
cat >CMakeLists.txt <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(Probe NONE)
option(PROBE "the option under test" OFF)
file(APPEND ${CMAKE_BINARY_DIR}/configured.txt "${PROBE}\n")
PROJECT
. "$common"

export KELVARO_BUILD_DIR="$work/folder with blanks"
for arguments in "" -DPROBE=ON -DPROBE=ON "" ""; do
    KELVARO_CMAKE_ARGS=$arguments kelvaro_build >/dev/null || fail "kelvaro_build with '$arguments'"
done
configured=$(tr '\n' ' ' <"$KELVARO_BUILD_DIR/configured.txt")
[ "$configured" = "OFF ON OFF " ] || fail "configured as: $configured, expected OFF ON OFF"

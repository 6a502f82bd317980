#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian source and binary packages into OUT_DIR as a distribution builds them: the
# upstream tarball (kelvaro_VERSION.orig.tar.xz) made from the tracked files of the checkout,
# without debian/, and dpkg-buildpackage run on it with debian/ beside it, unsigned. The tarball
# holds the tracked files as they are in the working tree (committed or not), each with the time
# of the latest commit. The compiler must give no
# warning under the packager's flags either (the package build does not make them errors).
# Arguments: OUT_DIR, which is made afresh.
set -euo pipefail
out=$1
source=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$source"
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")

# A commit of the working tree's tracked files (git stash create gives none for a clean tree),
# dated as HEAD, so that the same files give the same commit and tarball.
date=$(git log -1 --format=%cI)
tree=$(GIT_AUTHOR_DATE=$date GIT_COMMITTER_DATE=$date git stash create)
tree=${tree:-HEAD}
git archive --format=tar --prefix="kelvaro-$upstream/" "$tree" -- . ':!debian' |
    xz -9 --threads=1 >"$out/kelvaro_$upstream.orig.tar.xz"
tar -xf "$out/kelvaro_$upstream.orig.tar.xz" -C "$out"
git archive --format=tar --prefix="kelvaro-$upstream/" "$tree" -- debian | tar -xf - -C "$out"

cd "$out/kelvaro-$upstream"
dpkg-buildpackage --unsigned-source --unsigned-changes >"$out/build.log" 2>&1 || {
    tail -n 40 "$out/build.log" >&2
    echo "FAIL: dpkg-buildpackage, see $out/build.log" >&2
    exit 1
}
warnings=$(grep -E '(^|[[:space:]])([^[:space:]]+:[0-9]+:[0-9]+|<command-line>): warning:' "$out/build.log" || true)
[ -z "$warnings" ] || {
    printf '%s\n' "$warnings" >&2
    echo "FAIL: the package build warns, see $out/build.log" >&2
    exit 1
}
ls "$out"/*.deb

#!/usr/bin/env bash
# Builds the Debian package in BUILD_DIR (default: build) and checks it with lintian: every tag
# is shown, down to the pedantic ones, and an error or a warning fails the check.
set -euo pipefail
build=${1:-build}
rm -f "$build"/kelvaro_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/kelvaro_*.deb)
echo "lintian $package"
lintian --display-info --pedantic --fail-on error,warning "$package" 2> >(grep -v 'root privileges' >&2)

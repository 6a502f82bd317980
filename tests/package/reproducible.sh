#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages twice, in two folders of different names, and compares the binary
# packages byte for byte: the same source must give the same .deb (file times from
# debian/changelog through SOURCE_DATE_EPOCH, no build path inside). Arguments: the two folders.
set -euo pipefail
here=$(dirname "$0")
first=$1 second=$2
"$here/debian-package.sh" "$first" >/dev/null
"$here/debian-package.sh" "$second" >/dev/null
status=0
for deb in "$first"/*.deb; do
    other="$second/$(basename "$deb")"
    if cmp "$deb" "$other"; then
        echo "$(basename "$deb"): the same in both builds ($(sha256sum <"$deb" | cut -c1-16))"
    else
        echo "FAIL: $(basename "$deb") differs between the two builds" >&2
        status=1
    fi
done
exit $status

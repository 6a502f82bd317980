#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian on the source and binary packages that debian-package.sh built into OUT_DIR (their
# .changes file): every tag is shown, down to the pedantic ones, and an error or a warning fails
# the check.
set -euo pipefail
changes=$(ls "$1"/kelvaro_*.changes)
echo "lintian $changes"
lintian --display-info --pedantic --fail-on error,warning "$changes" 2> >(grep -v 'root privileges' >&2)

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders kelvaro.svg to the PNG sizes the program and the desktop use (needs rsvg-convert,
# Debian package librsvg2-bin). The PNGs are kept in the repository, so building needs neither.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" kelvaro.svg -o "icons/kelvaro-$size.png"
done

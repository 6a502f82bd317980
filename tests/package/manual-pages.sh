#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages kept in packaging/ and the package's changelog against the programs that are
# built: every option that kelvaro-render --help lists is described in kelvaro-render(1), both
# pages and the changelog's latest entry name the project's version (the changelog's with a
# Debian revision), and man reads both pages without a warning. Arguments: the source folder,
# kelvaro-render, the project's version.
set -euo pipefail
packaging=$1/packaging changelog=$1/debian/changelog render=$2 version=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The page's text with roff's escaped hyphens as plain ones.
page_text() {
    sed 's/\\-/-/g' "$packaging/man/$1"
}

# The options are the first words of the lines of --help's table.
options=$("$render" --help | sed -nE 's/^  (-[-a-z]+).*/\1/p')
[ -n "$options" ] || fail "kelvaro-render --help lists no options"
# Read once: grep -q ending a pipe early would fail it under pipefail.
render_page=$(page_text kelvaro-render.1)
for option in $options; do
    grep -qw -- "$option" <<<"$render_page" || fail "kelvaro-render(1) does not describe $option"
done

for page in kelvaro.1 kelvaro-render.1; do
    head -n 1 "$packaging/man/$page" | grep -q "\"Kelvaro $version\"" ||
        fail "$page is not of version $version: $(head -n 1 "$packaging/man/$page")"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$packaging/man/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
done

latest=$(head -n 1 "$changelog")
[[ $latest =~ ^kelvaro\ \($version-[0-9]+\)\ unstable\;\ urgency=medium$ ]] ||
    fail "the changelog's latest entry is not of version $version: $latest"
echo "both manual pages and the changelog match the programs of version $version"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# hardening-check (package devscripts) on every ELF file of the given Debian packages and on the
# given programs: each must have PIE, the stack protector, fortified functions and full RELRO
# (read-only relocations, immediate binding). Shows every file's report and fails when any file
# lacks any of them. Control-flow protection is compiled in (-fcf-protection), but the program
# cannot be marked for it on Debian 12: the C library's start files (Scrt1.o, crti.o, crtn.o)
# carry no IBT and SHSTK properties, so the linker leaves the marking out of every program there
# (/usr/bin/ls has none either), and hardening-check is told not to ask for it.
set -euo pipefail
[ $# -gt 0 ] || {
    echo "usage: $0 PACKAGE.deb|PROGRAM..." >&2
    exit 2
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=()
for argument in "$@"; do
    if [[ $argument == *.deb ]]; then
        unpacked=$work/$(basename "$argument" .deb)
        dpkg-deb -x "$argument" "$unpacked"
        while IFS= read -r -d '' file; do
            [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] && files+=("$file")
        done < <(find "$unpacked" -type f -print0)
    else
        files+=("$argument")
    fi
done
[ ${#files[@]} -gt 0 ] || {
    echo "FAIL: no ELF file in $*" >&2
    exit 1
}

failed=0
for file in "${files[@]}"; do
    hardening-check --nocfprotection "$file" || failed=1
done
[ $failed -eq 0 ] || {
    echo "FAIL: not every file is hardened" >&2
    exit 1
}
echo "${#files[@]} ELF files hardened"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every tracked source file (C++, CMake, shell and Python) names its license in an SPDX line
# near its top, where tools that gather a distribution's licenses look for it. Lists the files
# that lack it. Argument: the source folder; outside a git checkout (an unpacked tarball) there
# is no list of tracked files, and the check is skipped with status 77.
set -euo pipefail
cd "$1"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
    echo "not a git checkout: no tracked files to check"
    exit 77
}
line='SPDX-License-Identifier: GPL-3.0-or-later'
missing=$(git ls-files -z -- '*.cpp' '*.h' '*.cmake' '*.sh' '*.py' '*CMakeLists.txt' |
    while IFS= read -r -d '' file; do
        head -n 5 -- "$file" | grep -qF "$line" || printf '%s\n' "$file"
    done)
if [ -n "$missing" ]; then
    echo "FAIL: $(wc -l <<<"$missing") files lack '$line' in their first five lines:" >&2
    printf '%s\n' "$missing" >&2
    exit 1
fi
echo "every tracked source file carries '$line'"

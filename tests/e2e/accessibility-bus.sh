# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced first by the tests that read the program as a screen reader does: runs the test again
# on a session bus of its own, sources e2e-lib.sh, and starts the accessibility bus of
# at-spi2-core, which the program then finds at its start.
if [ -z "${KELVARO_E2E_SESSION_BUS:-}" ]; then
    KELVARO_E2E_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
. "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh"
# The session bus starts the accessibility bus, which keeps its socket in XDG_RUNTIME_DIR, else in
# ~/.cache, where tests running side by side would take each other's: the test's own folders.
dbus-update-activation-environment XDG_RUNTIME_DIR HOME
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The readers share a module beside them; no compiled copy of it is left in the source tree.
export PYTHONDONTWRITEBYTECODE=1
# The first query starts the bus; it finds no program yet.
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/screen-reader-walk.py" >/dev/null 2>&1 || true

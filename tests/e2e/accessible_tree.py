# SPDX-License-Identifier: GPL-3.0-or-later
"""What the screen-reader tests share: the running kelvaro on the accessibility bus and the walk
through everything it shows there."""
import pyatspi


def walk(node, depth=0):
    """The node and everything below it, depth first."""
    if node is None or depth > 20:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def program():
    """The running kelvaro's application node, or None."""
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "kelvaro":
            return application
    return None

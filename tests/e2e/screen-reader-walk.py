#!/usr/bin/python3
"""Walks every control of the running kelvaro as a screen reader does, one query after another
over the accessibility bus, then prints the caption that its ON/OFF button reads at the end."""
import sys

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 20:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def main():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "kelvaro":
            controls = [(node, node.getRoleName(), node.name) for node in walk(application)]
            switches = [node for node, role, name in controls
                        if role == "push button" and name in ("ON", "OFF")]
            print(len(controls), "controls, the switch reads",
                  switches[0].name if switches else "(no switch)")
            return 0
    print("kelvaro is not on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())

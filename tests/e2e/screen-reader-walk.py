#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Walks every control of the running kelvaro as a screen reader does, one query after another
over the accessibility bus, then prints the caption that its ON/OFF button reads at the end."""
import sys

from accessible_tree import program, walk


def main():
    application = program()
    if application is None:
        print("kelvaro is not on the accessibility bus", file=sys.stderr)
        return 1
    controls = [(node, node.getRoleName(), node.name) for node in walk(application)]
    switches = [node for node, role, name in controls
                if role == "push button" and name in ("ON", "OFF")]
    print(len(controls), "controls, the switch reads",
          switches[0].name if switches else "(no switch)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

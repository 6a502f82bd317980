#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the running kelvaro's windows over the accessibility bus as a screen reader does and
checks what it would say: every control's name, the arrows' descriptions, the lists' names, the
slider's frequency in hertz (also set from the reader), the link and its press, and the windows
that are dialogs. With "script", only that the progress window of a script run is a dialog."""
import sys
import time

import pyatspi
from accessible_tree import program, walk

CAPTIONS = ["Frequency", "Initial Frequency", "Final Frequency", "Amplitude", "Duration"]
CONTROL_ROLES = {"push button", "text", "combo box", "check box", "slider", "link", "page tab"}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def nodes_of(role, nodes):
    return {node.name: node for node in nodes if node.getRoleName() == role}


def action_names(node):
    action = node.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def check_main(nodes):
    for node in nodes:
        if node.getRoleName() in CONTROL_ROLES:
            check(node.name, f"a {node.getRoleName()} has no name")
    texts = nodes_of("text", nodes)
    buttons = nodes_of("push button", nodes)
    for caption in CAPTIONS:
        check(caption in texts, f"no edit named {caption!r}: {sorted(texts)}")
        for arrow in (caption + " up", caption + " down"):
            check(arrow in buttons, f"no arrow named {arrow!r}")
            check(arrow in buttons and buttons[arrow].description, f"{arrow!r} has no description")
    lists = nodes_of("combo box", nodes)
    check(sorted(lists) == ["Wave Device", "Wave Form"], f"the lists are named {sorted(lists)}")
    dialogs = nodes_of("dialog", nodes)
    check({"About", "Frequency"} <= set(dialogs), f"the dialogs are {sorted(dialogs)}")

    links = list(nodes_of("link", nodes).values())
    check(len(links) == 1, f"{len(links)} links")
    for link in links:
        check("Press" in action_names(link), f"the link's actions are {action_names(link)}")
        check(link.getState().contains(pyatspi.STATE_FOCUSABLE), "the link takes no focus")

    slider = nodes_of("slider", nodes).get("Frequency")
    check(slider is not None, "no slider named 'Frequency'")
    if slider is None or "Frequency" not in texts:
        return
    value = slider.queryValue()
    check((value.minimumValue, value.maximumValue) == (20, 20000),
          f"the slider reads [{value.minimumValue}, {value.maximumValue}]")
    value.currentValue = 440
    frequency = texts["Frequency"].queryText()
    for _ in range(50):
        if frequency.getText(0, -1) == "440":
            break
        time.sleep(0.1)
    check(frequency.getText(0, -1) == "440",
          f"the slider set to 440 Hz writes {frequency.getText(0, -1)!r}")
    check(value.currentValue == 440, f"the slider reads {value.currentValue} after 440 Hz")


def main():
    application = program()
    if application is None:
        print("kelvaro is not on the accessibility bus", file=sys.stderr)
        return 1
    nodes = list(walk(application))
    if sys.argv[1:] == ["script"]:
        check("Running Script..." in nodes_of("dialog", nodes), "the progress window is no dialog")
    else:
        check_main(nodes)
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

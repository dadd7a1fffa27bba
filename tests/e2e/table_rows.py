#!/usr/bin/python3
"""Prints the rows of the table in the program's window whose title matches TITLE (a regular
expression), in the order the window shows them, through the accessibility bus: the text of each
row's first cell as one JSON string a line. Exits 1 while no such window or table is there."""
import json
import re
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def first_table(accessible):
    if accessible is None:
        return None
    if accessible.get_role() == Atspi.Role.TABLE:
        return accessible
    for index in range(accessible.get_child_count()):
        found = first_table(accessible.get_child_at_index(index))
        if found is not None:
            return found
    return None


def main():
    title = re.compile(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for app_index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(app_index)
        for window_index in range(app.get_child_count() if app else 0):
            window = app.get_child_at_index(window_index)
            if window is None or not title.search(window.get_name() or ""):
                continue
            table = first_table(window)
            if table is None:
                continue
            for row in range(Atspi.Table.get_n_rows(table)):
                print(json.dumps(Atspi.Table.get_accessible_at(table, row, 0).get_name()))
            return 0
    return 1


sys.exit(main())

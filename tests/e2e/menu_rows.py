#!/usr/bin/python3
"""Keeps OUTPUT listing the rows of the pop-up menus a program shows, through the accessibility bus:
one "X Y WIDTH HEIGHT<TAB>text" line per enabled row, in screen pixels, while a menu is open, and no
OUTPUT while none is. Lets a test choose a menu's row by its text rather than by its place. Prints
"listening" once the listener is registered; applications started after that report to it."""
import os
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

output = sys.argv[1]
shown = {}  # the open menus' rows, by menu


def rows_of(menu):
    rows = []
    for index in range(menu.get_child_count()):
        row = menu.get_child_at_index(index)
        name = row.get_name()
        if not name or not row.get_state_set().contains(Atspi.StateType.ENABLED):
            continue
        box = row.get_extents(Atspi.CoordType.SCREEN)
        rows.append(f"{box.x} {box.y} {box.width} {box.height}\t{name}\n")
    return rows


def write_rows():
    if not shown:
        if os.path.exists(output):
            os.remove(output)
        return
    # Written whole and then renamed, so that a reader never sees half a menu.
    with open(output + ".new", "w") as file:
        file.writelines(row for rows in shown.values() for row in rows)
    os.replace(output + ".new", output)


def on_showing(event):
    menu = event.source
    if not event.detail1:
        if shown.pop(menu, None) is not None:
            write_rows()
        return
    try:
        if menu.get_role() != Atspi.Role.POPUP_MENU:
            return
        shown[menu] = rows_of(menu)
    except GLib.Error:
        # The menu went while it was being read; nothing of it is listed.
        return
    write_rows()


listener = Atspi.EventListener.new(on_showing)
listener.register("object:state-changed:showing")
print("listening", flush=True)
Atspi.event_main()

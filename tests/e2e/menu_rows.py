#!/usr/bin/python3
"""Keeps OUTPUT listing the rows of the pop-up menus a program shows, through the accessibility bus:
one "X Y WIDTH HEIGHT<TAB>text" line per enabled row, in screen pixels, while a menu is open, and no
OUTPUT while none is. Lets a test choose a menu's row by its text rather than by its place. Prints
"listening" once the listener is registered; applications started after that report to it.

Qt reports a menu that grabs the pointer as it shows and hides, and lists it nowhere; a menu that opens
as a pop-up grabbing nothing (Quorvel's on Wayland, where the program has no click of its own to grab
with) it lists among the application's windows, and is looked for there ten times a second."""
import os
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

output = sys.argv[1]
reported = {}  # the rows of the menus reported open, by menu
listed = None  # the rows last written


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


def is_shown_menu(accessible):
    return (accessible is not None and accessible.get_role() == Atspi.Role.POPUP_MENU and
            accessible.get_state_set().contains(Atspi.StateType.SHOWING))


def windowed_menus_rows():
    rows = []
    desktop = Atspi.get_desktop(0)
    for app_index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(app_index)
        if application is not None:
            # Fresh answers: the library keeps what it learnt, and no event says these windows came or
            # went.
            application.set_cache_mask(Atspi.Cache.NONE)
            application.clear_cache()
        for index in range(application.get_child_count() if application is not None else 0):
            try:
                window = application.get_child_at_index(index)
                if is_shown_menu(window):
                    rows += rows_of(window)
            except GLib.Error as error:
                # A window went while it was being read; the next look sees what is left.
                print(error, file=sys.stderr, flush=True)
    return rows


def write_rows():
    global listed
    rows = [row for menu_rows in reported.values() for row in menu_rows] + windowed_menus_rows()
    if rows == listed:
        return True
    listed = rows
    if not rows:
        if os.path.exists(output):
            os.remove(output)
        return True
    # Written whole and then renamed, so that a reader never sees half a menu.
    with open(output + ".new", "w") as file:
        file.writelines(rows)
    os.replace(output + ".new", output)
    return True


def on_showing(event):
    menu = event.source
    if not event.detail1:
        if reported.pop(menu, None) is not None:
            write_rows()
        return
    try:
        if menu.get_role() != Atspi.Role.POPUP_MENU:
            return
        reported[menu] = rows_of(menu)
    except GLib.Error:
        # The menu went while it was being read; nothing of it is listed.
        return
    write_rows()


listener = Atspi.EventListener.new(on_showing)
listener.register("object:state-changed:showing")
GLib.timeout_add(100, write_rows)
print("listening", flush=True)
Atspi.event_main()

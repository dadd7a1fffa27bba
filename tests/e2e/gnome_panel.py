#!/usr/bin/python3
"""What GNOME Shell's top bar shows of the one status item there, as the shell draws it, read from the
probe that scripts/run-in-gnome-session --tray adds to the shell (scripts/lib/gnome-panel-probe):

  gnome_panel.py item    the item's bus name and object path, "BUS_NAME PATH"
  gnome_panel.py icon    where its icon is, "X Y WIDTH HEIGHT"
  gnome_panel.py rows    the rows of its open menu, one "X Y WIDTH HEIGHT<TAB>text" line for each enabled
                         row, as menu_rows.py lists a program's menus

Exits 1 while the top bar shows no status item, or, for "rows", no open menu of it."""
import json
import sys

from gi.repository import Gio, GLib


def status_icons():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    (icons,) = bus.call_sync("org.gnome.Shell", "/org/quorvel/PanelProbe", "org.quorvel.PanelProbe", "StatusIcons",
                             None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()
    return json.loads(icons)


def main():
    icons = status_icons()
    if len(icons) != 1:
        return 1
    icon = icons[0]
    if sys.argv[1] == "item":
        print(*icon["item"])
    elif sys.argv[1] == "icon":
        print(*icon["box"])
    elif sys.argv[1] == "rows":
        if icon["menu"] is None:
            return 1
        for row in icon["menu"]:
            if row["enabled"]:
                print(*row["box"], end="\t")
                print(row["text"])
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""A tray host for the tests: takes status items in as a desktop's StatusNotifierWatcher does, and reads
their menus as a tray shows them, through each item's com.canonical.dbusmenu.

  tray_host.py watch FILE          owns the watcher's name and keeps it; writes each item that registers
                                   to FILE, a line each ("BUS_NAME PATH"), and prints "watching" once ready
  tray_host.py rows FILE           prints the menu of the item last written to FILE, a row a line:
                                   "enabled<TAB>label" or "disabled<TAB>label"; separators are left out
  tray_host.py choose FILE LABEL   chooses the enabled row LABEL of that menu; fails when there is none
  tray_host.py activate FILE X Y   activates that item as Plasma's tray does on a left click, naming the
                                   point (X, Y) on the screen

Qt's status item shows up only where a watcher with a host is on the bus when the program starts."""
import sys
import time

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>"""


def watch(file):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    items = []

    def method(connection, sender, path, interface, name, parameters, invocation):
        if name == "RegisterStatusNotifierItem":
            (service,) = parameters.unpack()
            # The item names its bus name, or only its path on the caller's connection.
            item = f"{sender} {service}" if service.startswith("/") else f"{service} /StatusNotifierItem"
            items.append(item)
            with open(file, "a", encoding="utf-8") as out:
                out.write(item + "\n")
            connection.emit_signal(None, path, WATCHER, "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def get_property(connection, sender, path, interface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", [i.split()[0] for i in items]),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]

    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], method, get_property, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: print("watching", flush=True), lambda *_: loop.quit())
    loop.run()
    return 1


def last_item(file):
    """The session bus, and the bus name and path of the item last written to FILE."""
    with open(file, encoding="utf-8") as lines:
        name, item_path = lines.read().split("\n")[-2].split()
    return Gio.bus_get_sync(Gio.BusType.SESSION, None), name, item_path


def menu_rows(file):
    """The bus, the item's name and its menu's path, and the menu's top rows as (id, label, enabled)."""
    bus, name, item_path = last_item(file)

    def call(path, interface, method, signature, *arguments):
        return bus.call_sync(name, path, interface, method, GLib.Variant(signature, arguments), None,
                             Gio.DBusCallFlags.NONE, 5000, None).unpack()

    (menu,) = call(item_path, "org.freedesktop.DBus.Properties", "Get", "(ss)", "org.kde.StatusNotifierItem", "Menu")
    _, (_, _, children) = call(menu, "com.canonical.dbusmenu", "GetLayout", "(iias)", 0, -1, [])
    rows = []
    for child_id, properties, _ in children:
        if properties.get("type") == "separator" or not properties.get("visible", True):
            continue
        rows.append((child_id, properties.get("label", ""), properties.get("enabled", True)))
    return bus, name, menu, rows


def main():
    command, file = sys.argv[1], sys.argv[2]
    if command == "watch":
        return watch(file)
    if command == "activate":
        bus, name, item_path = last_item(file)
        bus.call_sync(name, item_path, "org.kde.StatusNotifierItem", "Activate",
                      GLib.Variant("(ii)", (int(sys.argv[3]), int(sys.argv[4]))), None, Gio.DBusCallFlags.NONE, 5000,
                      None)
        return 0
    bus, name, menu, rows = menu_rows(file)
    if command == "rows":
        for _, label, enabled in rows:
            print(f"{'enabled' if enabled else 'disabled'}\t{label}")
        return 0
    chosen = [row_id for row_id, label, enabled in rows if label == sys.argv[3] and enabled]
    if not chosen:
        print(f"tray_host: no enabled row {sys.argv[3]!r}", file=sys.stderr)
        return 1
    bus.call_sync(name, menu, "com.canonical.dbusmenu", "Event",
                  GLib.Variant("(isvu)", (chosen[0], "clicked", GLib.Variant("i", 0), int(time.time()))), None,
                  Gio.DBusCallFlags.NONE, 5000, None)
    return 0


if __name__ == "__main__":
    sys.exit(main())

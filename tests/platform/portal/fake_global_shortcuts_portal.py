#!/usr/bin/python3
"""A desktop portal with only the GlobalShortcuts interface, on the session bus, for tests.

Modes: "accept" binds every shortcut, naming its trigger "desktop:" + the preferred one; "kept" does the
same already for the shortcuts CreateSession names, as KDE Plasma 5.27 does, which ListShortcuts then
lists; "refuse" answers BindShortcuts with response 1 (the user cancelled); "absent" has the portal's
name but not the interface.
Tests read what it was asked through org.quorvel.test.FakePortal.Calls (JSON) and have it emit Activated
through Activate(shortcut id, whether for the caller's session)."""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
DESKTOP = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
TEST = "org.quorvel.test.FakePortal"

mode = sys.argv[1]
calls = []
sessions = []
kept = {}  # the shortcuts a session holds, by session path


def sender_element(sender):
    return sender[1:].replace(".", "_")


def plain(value):
    """D-Bus values as JSON ones."""
    if isinstance(value, (dbus.Array, list, dbus.Struct, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Boolean,)):
        return bool(value)
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte)):
        return int(value)
    return str(value)


def bound(shortcuts):
    """The shortcuts as the portal answers them: each trigger "desktop:" + the preferred one."""
    return dbus.Array([dbus.Struct((name, dbus.Dictionary(
        {"description": props["description"], "trigger_description": "desktop:" + props["preferred_trigger"]},
        signature="sv"))) for name, props in shortcuts], signature="(sa{sv})")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        calls.append({"method": "Close", "session": self._object_path})


def answer_later(bus, path, response, results):
    request = Request(bus, path)

    def emit():
        request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
        request.remove_from_connection()
        return False

    # After the method's reply, as the real portal does.
    GLib.idle_add(emit)


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, DESKTOP)
        self.bus = bus

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if mode == "absent" or interface != SHORTCUTS or name != "version":
            raise dbus.exceptions.DBusException("no such interface or property",
                                                name="org.freedesktop.DBus.Error.InvalidArgs")
        return dbus.UInt32(1)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        if mode == "absent":
            raise dbus.exceptions.DBusException("no such interface", name="org.freedesktop.DBus.Error.UnknownMethod")
        calls.append({"method": "CreateSession", "options": plain(options)})
        element = sender_element(sender)
        session = f"{DESKTOP}/session/{element}/{options['session_handle_token']}"
        sessions.append(Session(self.bus, session))
        if mode == "kept":
            kept[session] = bound(options["shortcuts"])
        request = f"{DESKTOP}/request/{element}/{options['handle_token']}"
        answer_later(self.bus, request, 0, {"session_handle": dbus.String(session)})
        return dbus.ObjectPath(request)

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        calls.append({"method": "BindShortcuts", "session": str(session), "shortcuts": plain(shortcuts)})
        request = f"{DESKTOP}/request/{sender_element(sender)}/{options['handle_token']}"
        if mode == "refuse":
            answer_later(self.bus, request, 1, {})
        else:
            answer_later(self.bus, request, 0, {"shortcuts": bound(shortcuts)})
        return dbus.ObjectPath(request)

    @dbus.service.method(SHORTCUTS, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def ListShortcuts(self, session, options, sender=None):
        calls.append({"method": "ListShortcuts", "session": str(session)})
        request = f"{DESKTOP}/request/{sender_element(sender)}/{options['handle_token']}"
        listed = kept.get(str(session), dbus.Array([], signature="(sa{sv})"))
        answer_later(self.bus, request, 0, {"shortcuts": listed})
        return dbus.ObjectPath(request)

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(TEST, in_signature="", out_signature="s")
    def Calls(self):
        return json.dumps(calls)

    @dbus.service.method(TEST, in_signature="sb", out_signature="")
    def Activate(self, shortcut_id, ours):
        session = sessions[-1]._object_path if ours else f"{DESKTOP}/session/someone_else/other"
        self.Activated(dbus.ObjectPath(session), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))


DBusGMainLoop(set_as_default=True)
session_bus = dbus.SessionBus()
portal = Portal(session_bus)
name = dbus.service.BusName(PORTAL, session_bus, do_not_queue=True)
GLib.MainLoop().run()

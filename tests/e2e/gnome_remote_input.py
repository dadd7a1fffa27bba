#!/usr/bin/python3
# Pointer and keyboard for a headless GNOME Shell, whose seat has no input devices: a remote-desktop
# session of Mutter's (org.gnome.Mutter.RemoteDesktop) with a screen cast of the primary monitor linked to
# it, against which absolute pointer positions are given. Reads one command a line from standard input
# and answers "ok" once Mutter has taken it; it needs PipeWire running, for the screen cast. The seat
# has a keyboard a moment after the start (wl-paste stops saying it has none).
#
#   move X Y | press | release        logical monitor coordinates; the left button
#   click COUNT                        that many clicks of the left button in a row, as quick as a hand's
#                                      double click
#   keys NAME[+NAME…]                  press the keys in order, then release them in reverse
#
# NAME is one of the key names below. Keys are sent as keycodes, so that the compositor maps them
# through its keyboard layout as it does a real keyboard's.
import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.gnome.Mutter.RemoteDesktop"
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
BTN_LEFT = 0x110
# Linux input event codes (linux/input-event-codes.h).
KEYCODES = {
    "Escape": 1, "4": 5, "c": 46, "Return": 28, "Control": 29, "Shift": 42, "Super": 125,
}


def call(bus, name, path, interface, method, signature=None, *arguments):
    parameters = GLib.Variant(signature, arguments) if signature else None
    return bus.call_sync(name, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE, 10000, None)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    (session,) = call(bus, BUS_NAME, "/org/gnome/Mutter/RemoteDesktop", BUS_NAME, "CreateSession").unpack()
    session_interface = BUS_NAME + ".Session"
    session_id = call(bus, BUS_NAME, session, "org.freedesktop.DBus.Properties", "Get", "(ss)",
                      session_interface, "SessionId").unpack()[0]
    (cast,) = call(bus, SCREEN_CAST, "/org/gnome/Mutter/ScreenCast", SCREEN_CAST, "CreateSession",
                   "(a{sv})", {"remote-desktop-session-id": GLib.Variant("s", session_id)}).unpack()
    # An empty connector is the primary monitor.
    (stream,) = call(bus, SCREEN_CAST, cast, SCREEN_CAST + ".Session", "RecordMonitor", "(sa{sv})", "",
                     {}).unpack()
    call(bus, BUS_NAME, session, session_interface, "Start")

    def notify(method, signature, *arguments):
        call(bus, BUS_NAME, session, session_interface, method, signature, *arguments)

    # The seat gains a keyboard only once a key has come from it; until then no client has keyboard
    # focus, and GNOME Shell takes no clipboard selection from one without it.
    for pressed in (True, False):
        notify("NotifyKeyboardKeycode", "(ub)", KEYCODES["Shift"], pressed)

    for line in sys.stdin:
        words = line.split()
        try:
            if words[0] == "move" and len(words) == 3:
                notify("NotifyPointerMotionAbsolute", "(sdd)", stream, float(words[1]), float(words[2]))
            elif words[0] in ("press", "release") and len(words) == 1:
                notify("NotifyPointerButton", "(ib)", BTN_LEFT, words[0] == "press")
            elif words[0] == "click" and len(words) == 2:
                for _ in range(int(words[1])):
                    for pressed in (True, False):
                        notify("NotifyPointerButton", "(ib)", BTN_LEFT, pressed)
            elif words[0] == "keys" and len(words) == 2:
                codes = [KEYCODES[name] for name in words[1].split("+")]
                for code in codes:
                    notify("NotifyKeyboardKeycode", "(ub)", code, True)
                for code in reversed(codes):
                    notify("NotifyKeyboardKeycode", "(ub)", code, False)
            else:
                raise ValueError(line.strip())
        except (ValueError, KeyError, GLib.Error) as error:
            print(f"gnome_remote_input: {error}", file=sys.stderr, flush=True)
            print("error", flush=True)
            continue
        print("ok", flush=True)
    call(bus, BUS_NAME, session, session_interface, "Stop")


if __name__ == "__main__":
    main()

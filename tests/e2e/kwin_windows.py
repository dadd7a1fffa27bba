#!/usr/bin/python3
"""What a program shows on KWin now, as KWin itself knows it: a KWin script, loaded and run through KWin's
scripting interface on D-Bus, lists the windows of the process PID and sends them back over the bus.
Prints one line, as shown_surfaces.py does for GNOME Shell:

  overlays N menus N windows N

overlays: full-screen windows; menus: pop-ups; windows: every other window. With "menu-place", prints
instead where the newest pop-up is on the screen, "X Y WIDTH HEIGHT", or "none"; with "window-titles", the titles of
the windows, one a line.

  kwin_windows.py PID [menu-place | window-titles]"""
import os
import sys
import tempfile

from gi.repository import Gio, GLib

REPLY_PATH = "/org/quorvel/KWinWindows"
REPLY_INTERFACE = "org.quorvel.KWinWindows"
REPLY_XML = f"""
<node>
  <interface name="{REPLY_INTERFACE}">
    <method name="Windows"><arg name="rows" type="s" direction="in"/></method>
  </interface>
</node>"""
# KWin 5.27's scripting names; clientList() holds pop-ups too, in stacking order, lowest first. The rows
# go as one text, "KIND X Y WIDTH HEIGHT TITLE" a line: KWin sends a script's lists as variants.
SCRIPT = """
callDBus("%s", "%s", "%s", "Windows",
         workspace.clientList().filter(w => w.pid == %d).map(w => [
             w.fullScreen ? "overlay" : w.popupWindow ? "menu" : "window",
             Math.round(w.frameGeometry.x), Math.round(w.frameGeometry.y), Math.round(w.frameGeometry.width),
             Math.round(w.frameGeometry.height), w.caption].join(" ")).join("\\n"));
"""


def kwin_windows(pid):
    """[(kind, "X Y WIDTH HEIGHT", title)] of the process's windows, lowest first."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    windows = None

    def reply(connection, sender, path, interface, method, parameters, invocation):
        nonlocal windows
        windows = parameters.unpack()[0]
        invocation.return_value(None)
        loop.quit()

    bus.register_object(REPLY_PATH, Gio.DBusNodeInfo.new_for_xml(REPLY_XML).interfaces[0], reply, None, None)

    def call(path, interface, method, signature=None, *arguments):
        parameters = GLib.Variant(signature, arguments) if signature else None
        return bus.call_sync("org.kde.KWin", path, interface, method, parameters, None, Gio.DBusCallFlags.NONE,
                             5000, None).unpack()

    plugin = f"quorvel-windows-{os.getpid()}"
    with tempfile.NamedTemporaryFile("w", suffix=".js") as script:
        script.write(SCRIPT % (bus.get_unique_name(), REPLY_PATH, REPLY_INTERFACE, pid))
        script.flush()
        (script_id,) = call("/Scripting", "org.kde.kwin.Scripting", "loadScript", "(ss)", script.name, plugin)
        try:
            call(f"/{script_id}", "org.kde.kwin.Script", "run")
            # The script answers as it runs; a script KWin could not run never does.
            GLib.timeout_add(5000, loop.quit)
            loop.run()
        finally:
            call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", "(s)", plugin)
    if windows is None:
        sys.exit("kwin_windows: KWin's script sent no answer")
    rows = [line.split(" ", 5) for line in windows.splitlines()]
    return [(kind, " ".join(box), title) for kind, *box, title in rows]


def main():
    windows = kwin_windows(int(sys.argv[1]))
    if sys.argv[2:] == ["menu-place"]:
        places = [box for kind, box, _ in windows if kind == "menu"]
        print(places[-1] if places else "none")
        return
    if sys.argv[2:] == ["window-titles"]:
        for kind, _, title in windows:
            if kind == "window":
                print(title)
        return
    counts = {kind: sum(1 for shown, _, _ in windows if shown == kind) for kind in ("overlay", "menu", "window")}
    print(f"overlays {counts['overlay']} menus {counts['menu']} windows {counts['window']}")


if __name__ == "__main__":
    main()

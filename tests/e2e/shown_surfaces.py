#!/usr/bin/python3
# What a Wayland client shows now, read from the protocol log its libwayland wrote (WAYLAND_DEBUG=1): for
# compositors that tell other clients nothing about windows (GNOME Shell). A surface counts as shown
# from the compositor's first wl_surface.enter on it after it got its role, until the client destroys
# the role. Prints one line:
#
#   overlays N menus N windows N
#
# overlays: full-screen toplevels; menus: popups; windows: every other toplevel. With "menu-place", prints
# instead where the compositor placed the newest shown popup, "X Y WIDTH HEIGHT" with X and Y relative to
# its parent; with
# "window-titles", the titles of the windows, one a line.
#
#   shown_surfaces.py LOG [menu-place | window-titles]
import re
import sys

REQUEST = re.compile(r"^\[[ 0-9.]+\]\s+-> (\w+)@(\d+)\.(\w+)\((.*)\)$")
EVENT = re.compile(r"^\[[ 0-9.]+\]\s+(\w+)@(\d+)\.(\w+)\((.*)\)$")
NEW_ID = re.compile(r"new id (\w+)@(\d+)")
SURFACE = re.compile(r"wl_surface@(\d+)")
# libwayland's time stamp: the wall clock's microseconds modulo 2^32, shown as milliseconds.
TIME = re.compile(r"^\[ *([0-9.]+)\]")
TITLE = re.compile(r'^"(.*)"$')


def read(path):
    """The roles of the surfaces the log's client shows now: {"kind": "toplevel"|"popup", "fullscreen",
    "shown_at": the log's time (ms) of the first wl_surface.enter, "place": a popup's "X Y WIDTH HEIGHT", "title": a
    toplevel's}."""
    surface_of_xdg = {}  # xdg_surface id → wl_surface id
    roles = {}  # wl_surface id → its role, as above
    role_surface = {}  # ("xdg_toplevel"|"xdg_popup", id) → wl_surface id
    with open(path, errors="replace") as log:
        for line in log:
            request = REQUEST.match(line)
            if request:
                interface, object_id, name, arguments = request.groups()
                created = NEW_ID.search(arguments)
                if interface == "xdg_wm_base" and name == "get_xdg_surface":
                    surface_of_xdg[created.group(2)] = SURFACE.search(arguments).group(1)
                elif interface == "xdg_surface" and name in ("get_toplevel", "get_popup"):
                    surface = surface_of_xdg.get(object_id)
                    kind = "toplevel" if name == "get_toplevel" else "popup"
                    roles[surface] = {"kind": kind, "fullscreen": False, "shown_at": None, "place": None,
                                      "title": ""}
                    role_surface[("xdg_" + kind, created.group(2))] = surface
                elif interface == "xdg_toplevel" and name in ("set_fullscreen", "unset_fullscreen"):
                    surface = role_surface.get((interface, object_id))
                    if surface in roles:
                        roles[surface]["fullscreen"] = name == "set_fullscreen"
                elif interface == "xdg_toplevel" and name == "set_title":
                    surface = role_surface.get((interface, object_id))
                    title = TITLE.match(arguments)
                    if surface in roles and title:
                        roles[surface]["title"] = title.group(1)
                elif interface in ("xdg_toplevel", "xdg_popup") and name == "destroy":
                    roles.pop(role_surface.pop((interface, object_id), None), None)
                continue
            event = EVENT.match(line)
            if event and event.group(1) == "wl_surface" and event.group(3) == "enter":
                role = roles.get(event.group(2))
                if role is not None and role["shown_at"] is None:
                    role["shown_at"] = float(TIME.match(line).group(1))
            elif event and event.group(1) == "xdg_popup" and event.group(3) == "configure":
                surface = role_surface.get(("xdg_popup", event.group(2)))
                if surface in roles:
                    roles[surface]["place"] = " ".join(event.group(4).split(", "))
    return [role for role in roles.values() if role["shown_at"] is not None]


def main():
    shown = read(sys.argv[1])
    if sys.argv[2:] == ["menu-place"]:
        places = [role["place"] for role in shown if role["kind"] == "popup"]
        print(places[-1] if places else "none")
        return
    if sys.argv[2:] == ["window-titles"]:
        for role in shown:
            if role["kind"] == "toplevel" and not role["fullscreen"]:
                print(role["title"])
        return
    overlays = sum(1 for role in shown if role["kind"] == "toplevel" and role["fullscreen"])
    menus = sum(1 for role in shown if role["kind"] == "popup")
    windows = sum(1 for role in shown if role["kind"] == "toplevel" and not role["fullscreen"])
    print(f"overlays {overlays} menus {menus} windows {windows}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Request → overlay latency on GNOME Shell, run inside scripts/run-in-gnome-session --portal with Quorvel
running and writing its Wayland protocol log (WAYLAND_DEBUG=client) to LOG. For each run, `quorvel
--capture region` is started and timed until GNOME Shell tells the running Quorvel that the overlay is on
the monitor (its first wl_surface.enter, stamped in the log by libwayland), and until the command has
exited; then Escape, pressed through the remote-desktop input tool, cancels it. Quorvel's own part of
that time, before its request to the Screenshot portal and after the answer, comes from the time stamps
of its log (see portal_additions.py). In the same run: GNOME's own tool writing the screen to a file,
start to exit, and the Screenshot portal's own answer to a non-interactive request. A warm-up run of each
comes first. Prints one JSON object a line: {"tool": …, "command": …, "runs": …, "median_ms": …, …}, or
{"tool": …, "command": …, "error": …}.

    gnome_overlay_latency.py RUNS QUORVEL LOG INPUT_TOOL SCRATCH
"""
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time

from gi.repository import Gio, GLib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import shown_surfaces  # noqa: E402
import portal_additions  # noqa: E402

GIVE_UP_S = 20


# libwayland stamps its log with the wall clock's microseconds modulo 2^32, shown as milliseconds.
LOG_CLOCK_MS = 2**32 / 1000


def now_ms():
    return time.time_ns() / 1e6


def wait_until(condition, what):
    deadline = time.monotonic() + GIVE_UP_S
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(what)
        time.sleep(0.02)


def overlays(log):
    return [role for role in shown_surfaces.read(log) if role["kind"] == "toplevel" and role["fullscreen"]]


class Input:
    def __init__(self, tool):
        self.process = subprocess.Popen([tool], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        if self.process.stdout.readline().strip() != "ok":
            raise RuntimeError(f"the input tool did not take {line!r}")

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def quorvel_run(quorvel, log, keys):
    """The overlay's time on the monitor and the command's run time, from its start, and the start on the
    monotonic clock of Quorvel's log."""
    started_on_log_clock = time.monotonic() * 1000
    started = now_ms()
    subprocess.run([quorvel, "--capture", "region"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    exited = now_ms() - started
    wait_until(lambda: overlays(log), "the overlay")
    shown = (overlays(log)[0]["shown_at"] - started % LOG_CLOCK_MS) % LOG_CLOCK_MS
    keys.send("keys Escape")
    wait_until(lambda: not overlays(log), "the overlay to go")
    return shown, exited, started_on_log_clock


def command_run(command):
    started = now_ms()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return now_ms() - started


def portal_run(bus):
    token = f"quorvel_bench_{os.getpid()}_{time.monotonic_ns()}"
    sender = bus.get_unique_name()[1:].replace(".", "_")
    handle = f"/org/freedesktop/portal/desktop/request/{sender}/{token}"
    loop = GLib.MainLoop()
    answer = {}

    def responded(_bus, _sender, _path, _interface, _signal, parameters):
        answer["code"] = parameters.unpack()[0]
        answer["at"] = now_ms()
        loop.quit()

    subscription = bus.signal_subscribe("org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request",
                                        "Response", handle, None, Gio.DBusSignalFlags.NO_MATCH_RULE, responded)
    started = now_ms()
    bus.call_sync("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                  "org.freedesktop.portal.Screenshot", "Screenshot",
                  GLib.Variant("(sa{sv})", ("", {"handle_token": GLib.Variant("s", token),
                                                 "interactive": GLib.Variant("b", False)})),
                  None, Gio.DBusCallFlags.NONE, GIVE_UP_S * 1000, None)
    GLib.timeout_add_seconds(GIVE_UP_S, loop.quit)
    loop.run()
    bus.signal_unsubscribe(subscription)
    if answer.get("code") != 0:
        raise RuntimeError("the portal gave no picture")
    return answer["at"] - started


def measure(tool, command, runs, once):
    try:
        once()
        samples = [once() for _ in range(runs)]
    except (OSError, RuntimeError, TimeoutError, subprocess.CalledProcessError, GLib.Error) as error:
        print(f"gnome_overlay_latency: {tool}: {error}", file=sys.stderr)
        return {"tool": tool, "command": command, "error": "could not be measured"}
    result = {"tool": tool, "command": command, "runs": runs}
    if isinstance(samples[0], tuple):
        shown, exited, started = zip(*samples)
        result.update(median_ms=statistics.median(shown), exit_median_ms=statistics.median(exited),
                      samples_ms=list(shown), exit_samples_ms=list(exited), start_ms=list(started))
    else:
        result.update(median_ms=statistics.median(samples), samples_ms=samples)
    return result


def main():
    runs, quorvel, log, input_tool, scratch = int(sys.argv[1]), *sys.argv[2:6]
    keys = Input(input_tool)
    results = [
        measure("Quorvel (build)", f"{quorvel} --capture region", runs, lambda: quorvel_run(quorvel, log, keys)),
        measure("gnome-screenshot", "gnome-screenshot -f FILE", runs,
                lambda: command_run(["gnome-screenshot", "-f", f"{scratch}/gnome-screenshot.png"])),
        measure("Screenshot portal", "org.freedesktop.portal.Screenshot, not interactive", runs,
                lambda: portal_run(Gio.bus_get_sync(Gio.BusType.SESSION, None))),
    ]
    keys.close()
    if "start_ms" in results[0]:
        results[0].update(portal_additions.additions(log, results[0]["start_ms"], results[0]["samples_ms"]) or {})
    for result in results:
        print(json.dumps(result))
    return 0 if "median_ms" in results[0] else 1


if __name__ == "__main__":
    sys.exit(main())

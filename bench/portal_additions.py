#!/usr/bin/python3
"""What Quorvel adds to the Screenshot portal's own time, read from its log: Quorvel runs with the portal
category's debug messages on and QT_MESSAGE_PATTERN="%{time boot} %{category}: %{message}", which stamps
each message with the system's monotonic clock, in seconds. For each timed run of `quorvel --capture
region` (its start on the same clock, and when its overlay was on screen), the first request asked for
after the start and its answer give: the command's start → the request sent, the portal's answer, and the
answer → the overlay on screen.

As a program it adds those medians, and each run's figures, to every JSON line on standard input that
carries "start_ms" and "samples_ms" (as the on-screen probes print them), and passes every line on:

    portal_additions.py LOG < PROBE.json
"""
import json
import re
import statistics
import sys

STAMPED = re.compile(r"^\s*(\d+\.\d+) quorvel\.platform\.portal: Screenshot (asked for|answered): (\S+)")


def stamps(log):
    """The times (ms) at which requests were asked for and answered, each by its request's path."""
    asked, answered = [], {}
    with open(log, errors="replace") as lines:
        for line in lines:
            stamped = STAMPED.match(line)
            if not stamped:
                continue
            at, what, path = float(stamped.group(1)) * 1000, stamped.group(2), stamped.group(3)
            if what == "asked for":
                asked.append((at, path))
            else:
                answered.setdefault(path, at)
    return asked, answered


def additions(log, starts, shown):
    """The figures for runs begun at `starts` (ms, monotonic) whose overlay was on screen `shown` ms after
    their start; none when some run's request or answer is not in the log."""
    asked, answered = stamps(log)
    launch, portal, after = [], [], []
    for start, on_screen in zip(starts, shown):
        request = next(((at, path) for at, path in asked if at >= start), None)
        if request is None or request[1] not in answered:
            print(f"portal_additions: no request and answer in {log} after the run begun at {start:.1f}",
                  file=sys.stderr)
            return None
        answer = answered[request[1]]
        launch.append(request[0] - start)
        portal.append(answer - request[0])
        after.append(start + on_screen - answer)
    figures = {}
    for name, samples in (("launch_to_request", launch), ("portal_answer", portal), ("answer_to_screen", after)):
        figures[f"{name}_median_ms"] = round(statistics.median(samples), 1)
        figures[f"{name}_samples_ms"] = [round(sample, 1) for sample in samples]
    return figures


def main():
    status = 0
    for line in sys.stdin:
        if not line.startswith("{"):
            sys.stdout.write(line)
            continue
        result = json.loads(line)
        if "start_ms" in result and "samples_ms" in result:
            figures = additions(sys.argv[1], result["start_ms"], result["samples_ms"])
            if figures is None:
                status = 1
            else:
                result.update(figures)
        print(json.dumps(result))
    return status


if __name__ == "__main__":
    sys.exit(main())

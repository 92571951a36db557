#!/usr/bin/python3
"""End-to-end test of the client's standard error under a flood of page messages without the
run's key: the shell writes a line for each dropped message only a few times a second and counts
the rest in one summary line a second. Run as `stderr_bound.py CONFIG SCENARIO` (harness.main),
SCENARIO one of SCENARIOS below."""

import math
import os
import re
import time

from harness import (Session, check, check_equal, file_route, fixture, gate, html_route, main,
                     wait_for)
from e2e import DROPPED_MESSAGE, close_and_expect_clean_exit

FLOOD = fixture("flood")

# What the shell lets through: a few lines of their own in each one-second window, which opens
# with the first dropped message after the last one ended; the rest of the window's messages are
# counted in one summary line.
LINES_PER_WINDOW = 5
SUMMARY = re.compile(r"vane: dropped ([0-9]+) more page messages")
MAX_LINE = 200

# Messages of each frame in the flood test.
MESSAGES_PER_FRAME = 150_000
# How long the shell may take, after the pages have posted, to have reported every message.
ACCOUNTED_SECONDS = 120


def read_dropped_lines(stderr):
    """Standard error as the shell's lines about dropped page messages: how many messages had a
    line of their own and the N of each summary, in order. Fails on any other line, and on a
    summary that does not follow a window's worth of lines of their own."""
    singles, summaries, since_summary = 0, [], 0
    for line in stderr.splitlines():
        summary = SUMMARY.fullmatch(line)
        if summary:
            check(since_summary >= LINES_PER_WINDOW,
                  f"summary {len(summaries) + 1} follows only {since_summary} lines of their own")
            summaries.append(int(summary[1]))
            since_summary = 0
        else:
            check(line.startswith(DROPPED_MESSAGE) and len(line) <= MAX_LINE,
                  f"a line on standard error that is not about a dropped message: {line!r:.300}")
            singles += 1
            since_summary += 1
    return singles, summaries


def check_dropped_bound(stderr, seconds):
    """Standard error holds only lines about dropped messages, and no more than the shell lets
    through while messages are dropped for `seconds`: in each one-second window (at most
    floor(seconds) + 1 of them) a few lines of their own and one summary. Returns how many
    dropped messages it accounts for."""
    singles, summaries = read_dropped_lines(stderr)
    windows = math.floor(seconds) + 1
    size = len(stderr.encode())
    print(f"standard error: {size} bytes, {singles} lines of their own, {len(summaries)} "
          f"summaries of {sum(summaries)} messages, over {seconds:.1f} s")
    check(singles <= LINES_PER_WINDOW * windows,
          f"{singles} lines of their own in {seconds:.1f} s (at most {LINES_PER_WINDOW} in each "
          f"of {windows} one-second windows)")
    check(len(summaries) <= windows, f"{len(summaries)} summaries in {seconds:.1f} s")
    most = windows * (LINES_PER_WINDOW * (MAX_LINE + 1) + 64)
    check(size <= most, f"{size} bytes on standard error in {seconds:.1f} s (at most {most})")
    return singles + sum(summaries)


def frame_page(role, script, frame_url=None):
    frame = f'<iframe src="{frame_url}" width="400" height="200"></iframe>' if frame_url else ""
    return (f'<!doctype html><html lang="pt-BR"><head><meta charset="UTF-8">'
            f'<title>Enxurrada</title></head><body><p>e2e-page:flood-{role}</p>'
            f'<script>window.floodRole = "{role}";</script><script src="{script}"></script>'
            f'{frame}</body></html>')


def scenario_flood(config):
    """The panel page and an iframe of another origin post 150,000 messages without the key
    each, as fast as they can. Standard error stays within a few lines a second plus a summary
    a second; the lines of their own and the summaries add up to exactly the messages posted,
    the last summary coming once the flood has stopped; no line holds a key; a keyed call
    afterwards gets its refusal; closing the window ends the client with status 0 and nothing
    more on standard error."""
    with Session(config, "stderr-flood") as s:
        s.start_x()
        script = file_route(os.path.join(FLOOD, "unkeyed.js"), "text/javascript")
        go, go_route = gate(str(MESSAGES_PER_FRAME).encode())
        go_probe, go_probe_route = gate()
        frame_server = s.serve(0, {"/frame": html_route(frame_page("frame", "/unkeyed.js")),
                                   "/unkeyed.js": script, "/go": go_route})
        frame_url = f"http://127.0.0.1:{frame_server.server.server_address[1]}/frame"
        server = s.serve(config["stderr_bound_port"], {
            "/": html_route(frame_page("top", "/unkeyed.js", frame_url)),
            "/unkeyed.js": script, "/go": go_route, "/go-probe": go_probe_route})

        client = s.launch(config["clients"]["stderr_bound"])
        for each in (server, frame_server):
            ready = each.report("ready", 60)
            check(ready["handler"], f"the {ready['role']} page has no message handler")
        window = s.main_window(client)
        check_equal(client.stderr(), "", "standard error before the flood")

        started = time.monotonic()
        go.set()
        reports = [each.report("flood", 300) for each in (server, frame_server)]
        posted_seconds = time.monotonic() - started
        for report in reports:
            check("error" not in report, f"the {report['role']} page failed: {report.get('error')}")
            check_equal((report["posted"], report["threw"]), (MESSAGES_PER_FRAME, 0),
                        f"messages that the {report['role']} page posted, and posts that threw")
        posted = sum(report["posted"] for report in reports)
        print(f"posted: {posted} messages in {posted_seconds:.1f} s (the pages' loops: "
              + ", ".join(f"{r['role']} {r['postSeconds']:.1f} s" for r in reports) + ")")

        def accounted():
            text = client.stderr()
            # Only whole lines: the client may be writing the last one.
            singles, summaries = read_dropped_lines(text[:text.rfind("\n") + 1])
            return singles + sum(summaries)
        with_timeout = f"standard error to account for the {posted} messages"
        try:
            wait_for(lambda: accounted() >= posted, ACCOUNTED_SECONDS, with_timeout)
        finally:
            print(f"accounted for: {accounted()} messages after "
                  f"{time.monotonic() - started:.1f} s")
        seconds = time.monotonic() - started
        check(client.running(), "the client ended during the flood")
        stderr = client.stderr()
        check_equal(check_dropped_bound(stderr, seconds), posted,
                    "dropped messages on standard error (lines of their own and summaries)")
        check(not re.search(r"[0-9A-Za-z+/=_-]{32,}", stderr),
              f"standard error holds something that looks like a key:\n{stderr:.2000}")

        # The flood is over: nothing more comes, not even an empty summary.
        time.sleep(2.5)
        check_equal(client.stderr(), stderr, "standard error after the flood had been counted")

        go_probe.set()
        probe = server.report("probe", 60)
        check(probe["exact"], f"the keyed call after the flood got {probe['outcome']}")

        check_equal(close_and_expect_clean_exit(s, client, window), stderr,
                    "standard error at the end")


SCENARIOS = {
    "flood": scenario_flood,
}


if __name__ == "__main__":
    main(SCENARIOS)

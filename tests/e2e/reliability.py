#!/usr/bin/python3
"""End-to-end tests of the client's robustness: a hostile panel page that floods the command
bridge, and a browsing profile that keeps what the panel stored across the ways the client ends.
Run as `reliability.py CONFIG SCENARIO` (harness.main), SCENARIO one of SCENARIOS below."""

import json
import os
import re
import signal
import time

from harness import Session, check, check_equal, file_route, fixture, gate, html_route, main
from e2e import COMMAND_NOT_TEXT, close_and_expect_clean_exit
from stderr_bound import check_dropped_bound

HOSTILE = fixture("hostile")

# Limits of the hostile-page test.
MIN_MESSAGES = 10_000
RSS_GROWTH_LIMIT = 1.5
PROBE_SECONDS = 5
# The shell reports a dropped message with a fixed line of its own.
MAX_STDERR_LINE = 200
KEY_LIKE = re.compile(r"[0-9a-fA-F]{64}")


def read(name):
    with open(os.path.join(HOSTILE, name), encoding="utf-8") as f:
        return f.read()


def rss_kib(pid):
    """VmRSS of a process, in KiB."""
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError(f"no VmRSS for process {pid}")


def report_of(server, kind, role, timeout):
    return server.report(kind, timeout, lambda r: r.get("role") == role)


# ---------------------------------------------------------------------------------------------
# The hostile page


def scenario_hostile_page(config):
    """A panel page sends more than 10,000 bridge messages of bad shapes, and an iframe of
    another origin does the same. The client keeps running; every keyed call of the panel gets
    the refusal text with its command exactly; nothing is allowed; standard error holds no key
    and only the lines about dropped messages, a few a second; the client's memory after the
    flood is within 1.5 times what it was before; and a call after the flood is answered at
    once."""
    with Session(config, "hostile-page") as s:
        s.start_x()
        flood_js = file_route(os.path.join(HOSTILE, "flood.js"), "text/javascript")

        go, go_route = gate()
        go_probe, go_probe_route = gate()
        frame_server = s.serve(0, {"/frame": html_route(read("frame.html")), "/flood.js": flood_js,
                                   "/go": go_route})
        frame_url = f"http://127.0.0.1:{frame_server.server.server_address[1]}/frame"
        top_page = read("top.html").replace("@FRAME_URL@", frame_url)
        server = s.serve(config["reliability_port"], {"/": html_route(top_page), "/flood.js": flood_js,
                                                "/go": go_route, "/go-probe": go_probe_route})

        client = s.launch(config["clients"]["reliability"])
        top_ready = report_of(server, "ready", "top", 60)
        frame_ready = report_of(frame_server, "ready", "frame", 60)
        check(top_ready["bridgePresent"], "the panel page has no window.__vaneBridge")
        window = s.main_window(client)
        time.sleep(2)
        before = rss_kib(client.pid)

        started = time.monotonic()
        go.set()
        top = report_of(server, "flood", "top", 600)
        frame = report_of(frame_server, "flood", "frame", 600)
        flood_seconds = time.monotonic() - started
        check("error" not in top, f"the panel page failed: {top.get('error')}")
        check("error" not in frame, f"the iframe failed: {frame.get('error')}")
        check(client.running(), f"the client ended during the flood, status "
                                f"{client.process.poll()}")

        time.sleep(3)
        after = rss_kib(client.pid)
        go_probe.set()
        probe = server.report("probe", 60)

        tried = top["tried"] + frame["tried"]
        print(f"messages tried: {tried} (panel {top['tried']}, iframe {frame['tried']}; "
              f"not sent by the page's own serialisation: {top['notSent'] + frame['notSent']})")
        print(f"flood: {flood_seconds:.1f} s; keyed calls from the panel: {top['keyed']}, "
              f"refused exactly: {top['keyedRefused']}, longest command: {top['longest']} "
              f"UTF-16 units, with NUL: {top['nulCommands']}, with non-ASCII: "
              f"{top['unicodeCommands']}")
        print(f"answers to the panel's other messages: {json.dumps(top['answers'], indent=1)}")
        print(f"commands with lone surrogates: {json.dumps(top['lossyAnswers'])}")
        print(f"commands that are not strings: {json.dumps(top['oddAnswers'])}")
        print(f"arguments nested deeper than the engine carries: "
              f"{json.dumps(top['beyondEngine'])}")
        print(f"iframe: bridge {frame_ready['bridgePresent']}, handler "
              f"{frame_ready['handlerPresent']}, answers {json.dumps(frame['answers'], indent=1)}")
        print(f"client VmRSS: {before} KiB before, {after} KiB after "
              f"({after / before:.2f} times)")
        print(f"call after the flood: {probe}")
        if top["keyedWrong"]:
            print(f"keyed calls without the refusal text (first {len(top['keyedWrong'])}): "
                  f"{json.dumps(top['keyedWrong'], indent=1)}")

        check(tried >= MIN_MESSAGES, f"only {tried} messages were tried")
        check_equal(top["allowed"] + frame["allowed"], 0,
                    f"calls that succeeded (first: {top['allowedWhat'] + frame['allowedWhat']})")
        check(top["keyedWrongCount"] == 0 and top["keyedRefused"] == top["keyed"],
              f"{top['keyedWrongCount']} of {top['keyed']} keyed calls of the panel did not get "
              f"the refusal text for their command (unanswered: {top['keyedUnanswered']}); "
              f"first: {json.dumps(top['keyedWrong'], indent=1)}")
        check(set(top["lossyAnswers"]) == {"refusal text, lone surrogates as U+FFFD"},
              f"commands with lone surrogates got {top['lossyAnswers']}")
        check(set(top["oddAnswers"]) == {"rejected: " + COMMAND_NOT_TEXT},
              f"calls whose command is not a string got {top['oddAnswers']}")
        check(top["capturedKey"] is None, "the page read the bridge key off the message handler")
        check(after <= RSS_GROWTH_LIMIT * before,
              f"the client's memory grew from {before} KiB to {after} KiB")
        check(probe.get("exact"), f"the call after the flood got {probe}")
        check(probe["milliseconds"] < PROBE_SECONDS * 1000,
              f"the call after the flood took {probe['milliseconds']:.0f} ms")

        stderr = close_and_expect_clean_exit(s, client, window)
        lines = stderr.splitlines()
        print(f"standard error: {len(lines)} lines, {len(stderr)} bytes; distinct: "
              f"{sorted(set(lines))[:5]}")
        check(not KEY_LIKE.search(stderr), "standard error holds a run of 64 hexadecimal digits")
        long_lines = [line for line in lines if len(line) > MAX_STDERR_LINE]
        check(not long_lines, f"{len(long_lines)} lines on standard error are longer than "
                              f"{MAX_STDERR_LINE} bytes; first: {long_lines[:1]!r:.300}")
        check_dropped_bound(stderr, flood_seconds)


# ---------------------------------------------------------------------------------------------
# The browsing profile


def scenario_profile_durability(config):
    """A cookie and a local-storage entry that the panel sets are there in the next run after a
    normal close (WM_DELETE_WINDOW) and after SIGTERM; after SIGKILL what is there is reported."""
    plan = {}
    with Session(config, "profile-durability") as s:
        s.start_x()
        page = html_route(read("durable.html"))
        server = s.serve(config["reliability_port"], {
            "/": page,
            "/plan": lambda request: (200, [("Content-Type", "application/json")],
                                      json.dumps(plan).encode()),
        })
        endings = ["close", "SIGTERM", "SIGKILL", None]
        previous = None
        results = {}
        for run, ending in enumerate(endings, start=1):
            plan.clear()
            if ending:
                plan.update(name=f"durable_{ending.lower()}", token=os.urandom(8).hex())
            start = len(server.page_requests())
            client = s.launch(config["clients"]["reliability"], name=f"run{run}")
            state = server.report("state", 60, index=run - 1)
            check("error" not in state, f"the page failed in run {run}: {state.get('error')}")
            window = s.main_window(client)
            if previous:
                name, token, how = previous
                header = server.page_requests()[start].headers.get("Cookie", "")
                results[how] = {
                    "cookie": f"{name}={token}" in state["cookie"].split("; "),
                    "cookie sent": f"{name}={token}" in header.split("; "),
                    "localStorage": state["storage"].get(name) == token,
                }
            if ending:
                check_equal(state["storedNow"], plan["token"], "the entry just stored")
                previous = (plan["name"], plan["token"], ending)
            if ending == "close":
                check_equal(close_and_expect_clean_exit(s, client, window), "",
                            "standard error after the close")
            elif ending == "SIGTERM":
                os.kill(client.pid, signal.SIGTERM)
                check_equal(client.wait(20, "the client to end after SIGTERM"), 0,
                            "exit status after SIGTERM")
            elif ending == "SIGKILL":
                os.kill(client.pid, signal.SIGKILL)
                client.wait(20, "the client to end after SIGKILL")
            else:
                close_and_expect_clean_exit(s, client, window)

        for how, found in results.items():
            print(f"after {how}: " + ", ".join(f"{k} {'kept' if v else 'LOST'}"
                                               for k, v in found.items()))
        for how in ("close", "SIGTERM"):
            lost = [k for k, v in results[how].items() if not v]
            check(not lost, f"after {how} the next run lost: {', '.join(lost)}")


SCENARIOS = {
    "hostile-page": scenario_hostile_page,
    "profile-durability": scenario_profile_durability,
}


if __name__ == "__main__":
    main(SCENARIOS)

#!/usr/bin/python3
"""End-to-end tests of how the client ends: the failures before the shell when standard error is
a pipe that nobody reads, SIGTERM and SIGINT at every moment of the start, and the X display
going away while the client runs.

    exit_paths.py CONFIG SCENARIO

CONFIG is the file that tests/e2e/CMakeLists.txt writes (see e2e.py); SCENARIO is one of
SCENARIOS below. Each scenario is one CTest entry. Figures go to standard output."""

import os
import signal
import sys
import time

from harness import Session, check, check_equal
import e2e
from e2e import panel_routes

# The shell's line when the connection to the X display is lost.
LOST_DISPLAY = "vane: lost the connection to the display "


def closed_pipe_on_stderr():
    """In the child before exec: standard error becomes a pipe whose read end is already
    closed, so the first write there meets a pipe without a reader."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    os.dup2(write_end, 2)
    os.close(write_end)


def scenario_closed_pipe(config):
    """Each failure before the shell ends with status 101, not by SIGPIPE, when standard error
    is a pipe that nobody reads: a context that cannot be built (the address, the version) and a
    shell that cannot be built (no display)."""
    cases = [
        ("bad_url", {}),
        ("bad_version", {}),
        ("product", {"DISPLAY": None, "WAYLAND_DISPLAY": None}),
    ]
    with Session(config, "closed-pipe") as s:
        # A display, so that a context built by mistake would show a window and not end.
        s.start_x()
        statuses = {}
        for variant, changes in cases:
            client = s.launch(config["clients"][variant], name=variant,
                              env=s.environment(**changes),
                              preexec_fn=closed_pipe_on_stderr)
            statuses[variant] = client.wait(30)
            check(client.group_gone, f"processes of the {variant} client were left running")
        print(f"exit statuses: {statuses}")
        check_equal(statuses, {variant: 101 for variant, _ in cases}, "exit statuses")


def caught_signals(pid):
    """The signals that a process catches (SigCgt of /proc/<pid>/status), or None once it has
    ended."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    mask = int(line.split()[1], 16)
                    return {n for n in range(1, 65) if mask >> (n - 1) & 1}
    except FileNotFoundError:
        pass
    return None


QUIT_SIGNALS = {signal.SIGTERM, signal.SIGINT}


def wait_quit_handled(client, timeout=30):
    """Waits, polling closely, until the client catches SIGTERM and SIGINT; returns the seconds
    from its start."""
    started = time.monotonic()
    while True:
        caught = caught_signals(client.pid)
        check(caught is not None and client.running(),
              f"the client ended before it caught the quit signals, status "
              f"{client.process.poll()}")
        if QUIT_SIGNALS <= caught:
            return time.monotonic() - started
        check(time.monotonic() - started < timeout, "the client never caught the quit signals")
        time.sleep(0.0002)


# Moments after the client catches the quit signals (the first thing that main does; until then
# the process is in the dynamic loader, which maps the libraries before any code of the client
# runs), in seconds; None is once its window shows.
QUIT_MOMENTS = [0, 0.003, 0.05, 0.1, 0.2, 0.3, 0.5, None]


def scenario_early_quit(config):
    """SIGTERM and SIGINT at a spread of moments of the start, from the moment the client can
    catch them (while the context is built, the display opened, the window and the engine
    started) to after the window shows: every run ends with status 0, nothing on standard error
    and none of its processes left."""
    with Session(config, "early-quit") as s:
        s.start_x()
        server = s.serve(config["exit_port"], panel_routes())
        problems, loader = [], []
        for number in (signal.SIGTERM, signal.SIGINT):
            for moment in QUIT_MOMENTS:
                what = f"{number.name} {'after the window' if moment is None else moment}"
                client = s.launch(config["clients"]["exit"],
                                  name=what.replace(" ", "-").replace(".", "_"))
                loader.append(wait_quit_handled(client))
                if moment is None:
                    # The page of this run has loaded (runs ended early may have reported too),
                    # so its window is there and stays while xprobe looks at it.
                    with server.changed:
                        ready = sum(r.get("kind") == "ready" for r in server.reports)
                    server.report("ready", 60, index=ready)
                    s.main_window(client)
                else:
                    time.sleep(moment)
                os.kill(client.pid, number)
                status = client.wait(30, f"the client to end after {what}")
                stderr = client.stderr()
                print(f"{what}: status {status}, processes left: {not client.group_gone}, "
                      f"standard error {len(stderr)} bytes")
                if status != 0 or not client.group_gone or stderr:
                    problems.append(f"{what}: status {status}, processes left "
                                    f"{not client.group_gone}, standard error {stderr!r:.300}")
        loader.sort()
        print(f"from the start to the quit signals caught: median "
              f"{loader[len(loader) // 2] * 1000:.0f} ms, longest {loader[-1] * 1000:.0f} ms")
        check(not problems, "runs that did not end cleanly:\n  " + "\n  ".join(problems))


def scenario_display_lost(config):
    """The X server goes away while the client runs: one line on standard error naming the
    display, status 101, none of the client's processes left."""
    with Session(config, "display-lost") as s:
        s.start_x()
        server = s.serve(config["exit_port"], panel_routes())
        client = s.launch(config["clients"]["exit"])
        server.report("ready", 60)
        s.main_window(client)
        s.xvfb.stop()
        status = client.wait(30, "the client to end after its display went away")
        stderr = client.stderr()
        print(f"status {status}, standard error {stderr!r}")
        check_equal(status, 101, "exit status")
        check_equal(stderr, f"{LOST_DISPLAY}{s.display}\n", "standard error")
        check(client.group_gone, "processes of the client were left running")


SCENARIOS = {
    "closed-pipe": scenario_closed_pipe,
    "early-quit": scenario_early_quit,
    "display-lost": scenario_display_lost,
}


if __name__ == "__main__":
    e2e.SCENARIOS.update(SCENARIOS)
    sys.exit(e2e.main(sys.argv))

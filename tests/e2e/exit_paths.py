#!/usr/bin/python3
"""End-to-end tests of how the client ends: the failures before the shell when standard error is
a pipe that nobody reads, SIGTERM and SIGINT at every moment from the exec, and the X display
going away while the client runs. Run as `exit_paths.py CONFIG SCENARIO` (harness.main),
SCENARIO one of SCENARIOS below."""

import contextlib
import os
import select
import signal
import socket
import threading
import time

from harness import PortLock, Session, check, check_equal, main
from e2e import SHELL_BUILD_FAILED, check_one_report, panel_routes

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


def catches_quit(pid):
    """Whether the process catches SIGTERM and SIGINT (SigCgt in /proc/<pid>/status): main's
    first statement sets that up, and the shell's event loop keeps it."""
    with contextlib.suppress(FileNotFoundError), \
            open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("SigCgt:"):
                mask = int(line.split()[1], 16)
                return all(mask >> (n - 1) & 1 for n in (signal.SIGTERM, signal.SIGINT))
    return False


# Moments of the quit, in seconds from the exec; "main" is as soon as main's handler is in
# place, None once the window shows. Before main the libraries are still loading and nothing has
# started, so a quit then ends the process by the signal; from main on it ends the run with 0.
QUIT_MOMENTS = [0, 0.003, "main", 0.05, 0.1, 0.2, 0.3, 0.5, None]


def quit_at(client, started, moment, number):
    """Sends `number` to the client at `moment` seconds after `started` (see QUIT_MOMENTS);
    returns when it was sent, in seconds after `started`, and whether the client caught the
    quit signals just before."""
    if moment == "main":
        deadline = started + 30
        while not catches_quit(client.pid):
            check(client.running() and time.monotonic() < deadline,
                  "the client never caught the quit signals")
            time.sleep(0.0001)
    else:
        time.sleep(max(0.0, started + moment - time.monotonic()))
    caught = catches_quit(client.pid)
    os.kill(client.pid, number)
    return time.monotonic() - started, caught


def scenario_early_quit(config):
    """SIGTERM and SIGINT at a spread of moments from the exec (while the libraries load, as
    main begins, while the context is built, the display opened, the window and the engine
    started) to after the window shows: a run ends with status 0, or by the signal if it came
    before main caught it, never otherwise; with nothing on standard error and none of its
    processes (no engine process) left."""
    with Session(config, "early-quit") as s:
        s.start_x()
        server = s.serve(config["exit_port"], panel_routes())
        problems = []
        for number in (signal.SIGTERM, signal.SIGINT):
            for moment in QUIT_MOMENTS:
                what = f"{number.name} {'after the window' if moment is None else moment}"
                client = s.launch(config["clients"]["exit"],
                                  name=what.replace(" ", "-").replace(".", "_"))
                started = time.monotonic()  # Popen returns once the exec has succeeded
                if moment is None:
                    # The page of this run has loaded (runs ended early may have reported too),
                    # so its window is there and stays while xprobe looks at it.
                    with server.changed:
                        ready = sum(r.get("kind") == "ready" for r in server.reports)
                    server.report("ready", 60, index=ready)
                    s.main_window(client)
                    os.kill(client.pid, number)
                    sent, caught = time.monotonic() - started, True
                else:
                    sent, caught = quit_at(client, started, moment, number)
                status = client.wait(30, f"the client to end after {what}")
                stderr = client.stderr()
                print(f"{what} (sent {sent:.4f} s after the exec, caught before: {caught}): "
                      f"status {status}, processes left: {not client.group_gone}, "
                      f"standard error {len(stderr)} bytes")
                allowed = {0} if caught else {0, -number}
                if status not in allowed or not client.group_gone or stderr:
                    problems.append(f"{what}: status {status}, processes left "
                                    f"{not client.group_gone}, standard error {stderr!r:.300}")
        check(not problems, "runs that did not end cleanly:\n  " + "\n  ".join(problems))


class HeldDisplay:
    """A display on TCP 127.0.0.1:<6000 + number> in front of the session's Xvfb, which holds
    every connection unanswered until it is released and then passes it through: a client on
    it waits in the opening of its display, with main long begun and the shell not yet built."""

    def __init__(self, session, port):
        self.lock = PortLock(port, timeout=240)
        self.display = f"127.0.0.1:{port - 6000}"
        self.target = f"/tmp/.X11-unix/X{session.display.lstrip(':')}"
        self.listener = socket.create_server(("127.0.0.1", port))
        self.connected = threading.Event()
        self.released = threading.Event()
        self.refuse = False  # on release, close the held connections instead
        self.closing = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closing:
            with contextlib.suppress(OSError):
                client, _ = self.listener.accept()
                self.connected.set()
                threading.Thread(target=self._pass, args=(client,), daemon=True).start()

    def _pass(self, client):
        self.released.wait(120)
        if self.refuse:
            client.close()
            return
        with client, socket.socket(socket.AF_UNIX) as server:
            server.connect(self.target)
            ends = {client: server, server: client}
            with contextlib.suppress(OSError):
                while not self.closing:
                    ready, _, _ = select.select(list(ends), [], [], 0.5)
                    for end in ready:
                        data = end.recv(65536)
                        if not data:
                            return
                        ends[end].sendall(data)

    def hold(self, refuse=False):
        """From now on new connections are held again; `refuse`: then closed unanswered."""
        self.connected.clear()
        self.released.clear()
        self.refuse = refuse

    def close(self):
        self.closing = True
        self.released.set()
        with contextlib.suppress(OSError):
            self.listener.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread
        self.listener.close()
        self.lock.release()


def scenario_quit_opening_display(config):
    """SIGTERM and SIGINT while the client opens its display (the X server does not answer
    yet): the quit is kept until the shell can act on it, and the run ends with status 0 once
    the display answers, with nothing on standard error and none of its processes left. When
    the display then refuses the client, the failure is reported as ever: a quit asked for does
    not hide it."""
    with Session(config, "quit-opening-display") as s:
        s.start_x()
        held = HeldDisplay(s, config["exit_port"] + 1)
        problems, refused_stderr = [], None
        try:
            for number, refuse in ((signal.SIGTERM, False), (signal.SIGINT, False),
                                   (signal.SIGTERM, True)):
                what = f"{number.name}{', then refused' if refuse else ''}"
                held.hold(refuse)
                client = s.launch(config["clients"]["exit"], name=what.replace(", ", "-"),
                                  env=s.environment(DISPLAY=held.display))
                check(held.connected.wait(60), "the client did not open its display")
                os.kill(client.pid, number)
                time.sleep(0.2)
                held.released.set()
                status = client.wait(30, f"the client to end after {what}")
                stderr = client.stderr()
                print(f"{what} while the display opens: status {status}, processes left: "
                      f"{not client.group_gone}, standard error {stderr!r:.300}")
                if refuse:
                    refused_stderr = stderr
                    ok = status == 101
                else:
                    ok = status == 0 and not stderr
                if not ok or not client.group_gone:
                    problems.append(what)
        finally:
            held.close()
        check(not problems, f"runs that did not end as they should: {problems}")
        check_one_report(refused_stderr, "main", SHELL_BUILD_FAILED)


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
    "quit-opening-display": scenario_quit_opening_display,
    "display-lost": scenario_display_lost,
}


if __name__ == "__main__":
    main(SCENARIOS)

#!/usr/bin/python3
"""End-to-end tests of how the client ends: the failures before the shell when standard error is
a pipe that nobody reads, SIGTERM and SIGINT at every moment from the exec, the launcher that
finds no client to exec, and the X display going away while the client runs. Run as
`exit_paths.py CONFIG SCENARIO` (harness.main), SCENARIO one of SCENARIOS below."""

import contextlib
import os
import select
import shutil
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


def signal_set(pid, field):
    """The signals of a set in /proc/<pid>/status ("SigBlk", "SigCgt"), or None once the
    process has ended."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith(field + ":"):
                    mask = int(line.split()[1], 16)
                    return {n for n in range(1, 65) if mask >> (n - 1) & 1}
    except FileNotFoundError:
        pass
    return None


QUIT_SIGNALS = {signal.SIGTERM, signal.SIGINT}


def holds_quit(pid):
    """Whether the process holds SIGTERM and SIGINT back: blocked (the launcher's first
    instruction did that) or caught (the client's main did that)."""
    return any(QUIT_SIGNALS <= (signal_set(pid, field) or set())
               for field in ("SigBlk", "SigCgt"))


# Moments of the quit, in seconds from the exec; None is once the window shows. A quit can
# reach no program before its first instruction, while the kernel still finishes the exec (up
# to a millisecond or two on a busy machine, whatever the program): a quit is sent at its moment
# or, if the program does not hold the quit signals back yet then, as soon as it does, but no
# later than HOLD_GRACE after its moment. A program that never holds them back gets its quit
# HOLD_GRACE late and ends as it would then.
QUIT_MOMENTS = [0, 0.003, 0.05, 0.1, 0.2, 0.3, 0.5, None]
HOLD_GRACE = 0.05


def quit_at(client, started, moment, number):
    """Sends `number` to the client at `moment` seconds after `started` (see QUIT_MOMENTS);
    returns when it was sent, in seconds after `started`."""
    time.sleep(max(0.0, started + moment - time.monotonic()))
    deadline = time.monotonic() + HOLD_GRACE
    while not holds_quit(client.pid) and time.monotonic() < deadline:
        time.sleep(0.0001)
    os.kill(client.pid, number)
    return time.monotonic() - started


def scenario_early_quit(config):
    """SIGTERM and SIGINT at a spread of moments from the exec of the program that the user
    starts (while the libraries load, the context is built, the display opened, the window and
    the engine started) to after the window shows: every run ends with status 0, nothing on
    standard error and none of its processes left."""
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
                    sent = f"{time.monotonic() - started:.3f}"
                else:
                    sent = f"{quit_at(client, started, moment, number):.4f}"
                status = client.wait(30, f"the client to end after {what}")
                stderr = client.stderr()
                print(f"{what} (sent {sent} s after the exec): status {status}, processes "
                      f"left: {not client.group_gone}, standard error {len(stderr)} bytes")
                if status != 0 or not client.group_gone or stderr:
                    problems.append(f"{what}: status {status}, processes left "
                                    f"{not client.group_gone}, standard error {stderr!r:.300}")
        check(not problems, "runs that did not end cleanly:\n  " + "\n  ".join(problems))


def scenario_launcher_failure(config):
    """The program that the user starts cannot exec the client (libexec/<its name> is missing
    beside it): one line on standard error naming the client and why, status 101; also when
    standard error is a pipe that nobody reads."""
    with Session(config, "launcher-failure") as s:
        folder = os.path.join(s.root, "bin")
        os.makedirs(folder)
        launcher = os.path.join(folder, os.path.basename(config["clients"]["exit"]))
        shutil.copy2(config["clients"]["exit"], launcher)
        missing = os.path.join(folder, "libexec", os.path.basename(launcher))
        client = s.launch(launcher)
        status = client.wait(30)
        stderr = client.stderr()
        print(f"status {status}, standard error {stderr!r}")
        check_equal(status, 101, "exit status")
        check_equal(stderr, f"quorvane: cannot run {missing}: No such file or directory\n",
                    "standard error")
        client = s.launch(launcher, name="closed-pipe", preexec_fn=closed_pipe_on_stderr)
        check_equal(client.wait(30), 101, "exit status with standard error a closed pipe")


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
    "launcher-failure": scenario_launcher_failure,
    "quit-opening-display": scenario_quit_opening_display,
    "display-lost": scenario_display_lost,
}


if __name__ == "__main__":
    main(SCENARIOS)

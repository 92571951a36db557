"""What the start-up and the flood benches share: their command line, one Xvfb and the panel
server on the port compiled into the programs (the end-to-end tests' harness), a fresh home for
each run, the reports that the bench pages post, and the memory figures of /proc."""

import argparse
import contextlib
import os
import platform
import shutil
import sys
import tempfile
import time

# The start of every bench page: a panel page with nothing in it but its script.
PAGE_HEAD = """<!doctype html>
<html lang="pt-BR">
<head><meta charset="utf-8"><title>Quorvane</title></head>
<body>
<p>Quorvane</p>
<script>
"use strict";
"""

# Every answer closes its connection, so that no idle one is cut when a run's processes end.
CLOSE = ("Connection", "close")


def arguments(doc, floor_help):
    """The options of every bench; a bench adds its own to the parser returned."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--client", required=True, help="the client built for the bench page")
    parser.add_argument("--floor", required=True, help=floor_help)
    parser.add_argument("--port", type=int, required=True,
                        help="the port of 127.0.0.1 that both have compiled in")
    parser.add_argument("--harness", required=True,
                        help="folder of the end-to-end tests' harness module")
    parser.add_argument("--json", help="also write the figures to this file")
    return parser


def parse(parser, programs):
    """The command line, with the paths of `programs` (option names) made absolute, and the
    end-to-end tests' harness module (Xvfb, HTTP server, process handling, X helper)."""
    args = parser.parse_args()
    for name in programs:
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    sys.path.insert(0, args.harness)
    import harness
    return args, harness


def run_main(main, name, errors=(RuntimeError,)):
    """Exits with main's status; a run that could not be measured (`errors`) ends with one line
    on standard error and status 1."""
    try:
        sys.exit(main())
    except errors as error:
        print(f"{name}: {error}", file=sys.stderr)
        sys.exit(1)


def stat_fields(pid):
    """The fields of /proc/<pid>/stat after the command name, from the state on (field 3)."""
    with open(f"/proc/{pid}/stat", "rb") as f:
        stat = f.read()
    # The command name may hold spaces and parentheses: the fields follow the last ")".
    return stat[stat.rindex(b")") + 2:].split()


def pids_below(root):
    """The process `root` and every process below it, from the parent links in /proc."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        with contextlib.suppress(OSError):
            ppid = int(stat_fields(name)[1])
            children.setdefault(ppid, []).append(int(name))
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue.extend(children.get(pid, []))
    return found


def kib_fields(path, fields):
    """The values of `fields` ("Name:   123 kB" lines) in the file `path`, in their order."""
    found = {}
    with open(path) as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in fields:
                found[name] = int(rest.split()[0])
    missing = [field for field in fields if field not in found]
    if missing:
        raise LookupError(f"{path} has no {', '.join(missing)}")
    return [found[field] for field in fields]


def kib_field(path, field):
    return kib_fields(path, (field,))[0]


def fresh_environment(display, folder):
    """The environment of one run: the display, and a fresh home and XDG folders in `folder`."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display, "LANG": "C.UTF-8"}
    for variable, name in (("HOME", "home"), ("XDG_DATA_HOME", "data"),
                           ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config"),
                           ("XDG_RUNTIME_DIR", "runtime")):
        env[variable] = os.path.join(folder, name)
        os.makedirs(env[variable], mode=0o700)
    return env


def ratio(a, b):
    return a / b if b else float("nan")


def machine():
    model = "unknown"
    with contextlib.suppress(OSError):
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    ram = kib_field("/proc/meminfo", "MemTotal")
    return {"nproc": os.cpu_count(), "cpu": model, "ram_gib": round(ram / 1024 / 1024, 1),
            "kernel": platform.release()}


class Rig:
    """A bench's temporary folder and, once started, the lock on its port, one Xvfb and the
    panel server on the port; the `with` block that holds it ends them all."""

    def __init__(self, harness, args, prefix):
        self.harness = harness
        self.args = args
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.stack = contextlib.ExitStack()
        self.xvfb = self.server = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stack.close()
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def start(self, routes, lock_timeout):
        # The port is compiled into the programs: one run on this machine at a time has it.
        lock = self.harness.PortLock(self.args.port, timeout=lock_timeout)
        self.stack.callback(lock.release)
        self.xvfb = self.harness.Xvfb(self.root)
        self.stack.callback(self.xvfb.stop)
        self.server = self.harness.PanelServer(self.args.port, routes)
        self.stack.callback(self.server.stop)

    def environment(self, folder):
        """The environment of one run under the Xvfb, with a fresh home in `folder`."""
        return fresh_environment(self.xvfb.display, folder)

    def report(self, kind, mark, program, timeout):
        """The first report {"kind": kind, ...} that the page posted after the first `mark`
        ones, waiting at most `timeout` seconds and only while `program` runs; None without
        one."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.server.changed:
                for report in self.server.reports[mark:]:
                    if isinstance(report, dict) and report.get("kind") == kind:
                        return report
                self.server.changed.wait(0.1)
            if not program.running():
                break
        return None

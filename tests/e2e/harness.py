"""What every end-to-end test needs: an X server of its own, an HTTP server on 127.0.0.1, a
temporary home, the client process and a look at the X server from outside; and the one way a
module of scenarios is run (main).

Every wait polls against a deadline; everything a test started is stopped when it ends, also when
it fails (the Session context manager owns it all)."""

import contextlib
import ctypes
import errno
import fcntl
import http.server
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

POLL_SECONDS = 0.05
# The folder of the harness and of the modules of scenarios, with their pages beside them.
HERE = os.path.dirname(os.path.abspath(__file__))


def fixture(*parts):
    """A path below the end-to-end tests' folder (their pages and scripts)."""
    return os.path.join(HERE, *parts)


def wait_for(predicate, timeout, what):
    """Polls `predicate` until it returns something true and returns that; fails after
    `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(POLL_SECONDS)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise AssertionError(f"{what}: expected {expected!r}, got {actual!r}")


# ---------------------------------------------------------------------------------------------
# The X server


def die_with_parent():
    """In the child before exec: the kernel kills it when the test ends, however it ends (CTest
    kills a test that runs past its TIMEOUT). The X server is started this way, so a client
    left behind loses its display and ends too."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Xvfb:
    """An Xvfb on a display number of its own choosing (-displayfd), with one 1920x1080 screen
    and no window manager."""

    def __init__(self, workdir):
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(workdir, "xvfb.log"), "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
            start_new_session=True, preexec_fn=die_with_parent)
        os.close(write_end)
        try:
            self.display = ":" + self._read_display(read_end, timeout=15)
        finally:
            os.close(read_end)

    def _read_display(self, fd, timeout):
        deadline = time.monotonic() + timeout
        text = b""
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                raise AssertionError("Xvfb did not report its display number")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    raise AssertionError("Xvfb closed -displayfd without a display number")
                text += chunk
        return text.decode().strip()

    def stop(self):
        stop_process_group(self.process)
        self.log.close()


# ---------------------------------------------------------------------------------------------
# The HTTP server standing in for the hosted panel


class Request:
    def __init__(self, method, target, headers, body):
        self.method = method
        self.target = target
        parts = urllib.parse.urlsplit(target)
        self.path = parts.path
        self.query = parts.query
        self.headers = headers
        self.body = body

    def __repr__(self):
        return f"{self.method} {self.target}"


class PanelServer:
    """A threaded HTTP server on 127.0.0.1:<port>. `routes` maps a path to a function
    (request) -> (status, headers, body bytes). Every request is logged; POST /report bodies
    (JSON) are collected as reports. Answers carry a CORS header so that pages on the asset
    origin may report here too."""

    def __init__(self, port, routes):
        self.routes = routes
        self.requests = []
        self.reports = []
        self.changed = threading.Condition()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _handle(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                request = Request(self.command, self.path, dict(self.headers.items()), body)
                status, headers, payload = owner._answer(request)
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")
                self.send_header("Cache-Control", "no-store")
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)

            do_GET = do_POST = do_OPTIONS = _handle

        class Server(http.server.ThreadingHTTPServer):
            allow_reuse_address = True
            daemon_threads = True

            def handle_error(self, request, client_address):
                # A client that is ended in the middle of a request is no fault of the server's.
                if not isinstance(sys.exc_info()[1], ConnectionError):
                    super().handle_error(request, client_address)

        def bind():
            try:
                return Server(("127.0.0.1", port), Handler)
            except OSError as error:
                if error.errno != errno.EADDRINUSE:
                    raise
                return None
        self.server = wait_for(bind, 30, f"127.0.0.1:{port} to be free")
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def _answer(self, request):
        with self.changed:
            self.requests.append(request)
            self.changed.notify_all()
        if request.method == "OPTIONS":
            return 204, [], b""
        if request.method == "POST" and request.path == "/report":
            with self.changed:
                self.reports.append(json.loads(request.body or b"null"))
                self.changed.notify_all()
            return 204, [], b""
        route = self.routes.get(request.path)
        if route is None:
            return 404, [("Content-Type", "text/plain")], b"not found"
        return route(request)

    def page_requests(self):
        """The requests other than reports and CORS checks, in the order they came."""
        with self.changed:
            return [r for r in self.requests if r.method == "GET"]

    def report(self, kind, timeout, where=None, index=0):
        """Waits for the page's reports {"kind": kind, ...} for which `where` holds and returns
        the one at `index` (the first by default)."""
        def find():
            with self.changed:
                found = [r for r in self.reports if isinstance(r, dict) and
                         r.get("kind") == kind and (where is None or where(r))]
            return found[index] if len(found) > index else None
        return wait_for(find, timeout, f"the page's report {kind!r}")

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def html_route(text, extra_headers=()):
    body = text.encode()
    return lambda request: (200, [("Content-Type", "text/html; charset=utf-8"), *extra_headers],
                            body)


def file_route(path, content_type):
    with open(path, "rb") as f:
        body = f.read()
    return lambda request: (200, [("Content-Type", content_type)], body)


def gate(body=b"go"):
    """A route that answers `body` only once the test opens the gate (the page waits on it);
    returns the gate (an Event) and the route."""
    opened = threading.Event()

    def route(request):
        opened.wait(120)
        return 200, [("Content-Type", "text/plain")], body
    return opened, route


class PortLock:
    """A lock on a port, across every test run on this machine: the ports are compiled into the
    client variants, so two runs of the suite (in two build trees, say) would otherwise meet on
    them. CTest's RESOURCE_LOCK orders the tests of one run; this orders the runs."""

    def __init__(self, port, timeout):
        path = os.path.join(tempfile.gettempdir(), f"quorvane-e2e-port-{port}.lock")
        self.fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o666)

        def take():
            try:
                fcntl.flock(self.fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return True
            except BlockingIOError:
                return False
        try:
            wait_for(take, timeout, f"the lock on port {port}")
        except AssertionError:
            os.close(self.fd)
            raise

    def release(self):
        os.close(self.fd)


# ---------------------------------------------------------------------------------------------
# Processes


def stop_process_group(process, timeout=10):
    """Ends a process that was started in a session of its own, with all that it started
    (the web engine's processes among them), and reaps it."""
    if process.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
    with contextlib.suppress(subprocess.TimeoutExpired):
        process.wait(timeout)
    wait_group_gone(process.pid, timeout)


def wait_group_gone(pgid, timeout):
    def gone():
        try:
            os.killpg(pgid, 0)
        except ProcessLookupError:
            return True
        except PermissionError:
            return False
        return False
    with contextlib.suppress(AssertionError):
        wait_for(gone, timeout, "the process group to end")
        return True
    with contextlib.suppress(ProcessLookupError):
        os.killpg(pgid, signal.SIGKILL)
    return False


class Client:
    """One run of a client binary. Standard output and error go to files; the process runs in a
    session of its own so that it can be ended with the processes it started."""

    def __init__(self, argv, env, workdir, name, **popen):
        self.stdout_path = os.path.join(workdir, f"{name}.stdout")
        self.stderr_path = os.path.join(workdir, f"{name}.stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(argv, env=env, cwd=workdir, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err, start_new_session=True,
                                            **popen)
        self.pid = self.process.pid
        self.group_gone = False

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout, what="the client to end"):
        """Waits for the exit status; then for the processes that the client started to end
        too, so that all they wrote is in the files."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}") from None
        self.group_gone = wait_group_gone(self.pid, 10)
        return status

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        stop_process_group(self.process)


# ---------------------------------------------------------------------------------------------
# The X server seen from outside (the xprobe helper)


class XProbe:
    def __init__(self, binary, display):
        self.binary = binary
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display}

    def run(self, *args):
        result = subprocess.run([self.binary, *map(str, args)], env=self.env,
                                capture_output=True, timeout=30, check=False)
        if result.returncode != 0:
            raise AssertionError(f"xprobe {' '.join(map(str, args))} failed: "
                                 f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode()

    def windows(self):
        return json.loads(self.run("windows"))

    def close(self, window):
        self.run("close", window["id"])

    def drag(self, x1, y1, x2, y2):
        self.run("drag", x1, y1, x2, y2)

    def double_click(self, x, y):
        self.run("doubleclick", x, y)


class Watcher:
    """xprobe watch: everything created, mapped or destroyed below the root window, and every
    client message sent to it, from the moment it is ready."""

    def __init__(self, binary, display, workdir):
        self.events = []
        self.lock = threading.Lock()
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display}
        self.process = subprocess.Popen([binary, "watch"], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        wait_for(lambda: self._has("ready"), 10, "the X watcher to be ready")

    def _read(self):
        for line in self.process.stdout:
            with contextlib.suppress(ValueError):
                event = json.loads(line)
                with self.lock:
                    self.events.append(event)

    def _has(self, kind):
        with self.lock:
            return any(e["event"] == kind for e in self.events)

    def mark(self):
        with self.lock:
            return len(self.events)

    def since(self, mark=0):
        with self.lock:
            return list(self.events[mark:])

    def mapped_windows(self):
        """Ids of the top-level windows that were mapped and are not override-redirect."""
        return [e["id"] for e in self.since() if e["event"] == "map" and not
                e["override_redirect"]]

    def stop(self):
        stop_process_group(self.process)


# ---------------------------------------------------------------------------------------------
# One test's world


class Session:
    """A temporary directory with a home and XDG folders, and everything the test starts in
    it. Use as a context manager; on failure the client's standard error is printed."""

    def __init__(self, config, name):
        self.config = config
        self.name = name
        self.root = tempfile.mkdtemp(prefix=f"quorvane-e2e-{name}-")
        self.home = self._dir("home")
        self.data_home = self._dir("data")
        self.cache_home = self._dir("cache")
        self.config_home = self._dir("config")
        self.runtime_dir = self._dir("runtime")
        os.chmod(self.runtime_dir, 0o700)
        self._stack = contextlib.ExitStack()
        self.clients = []
        self.xvfb = None
        self.display = None
        self.probe = None

    def _dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None:
            for client in self.clients:
                with contextlib.suppress(OSError):
                    sys.stderr.write(f"--- standard error of {client.stderr_path}:\n"
                                     f"{client.stderr()}\n")
        self._stack.close()
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def start_x(self):
        self.xvfb = Xvfb(self.root)
        self._stack.callback(self.xvfb.stop)
        self.display = self.xvfb.display
        self.probe = XProbe(self.config["xprobe"], self.display)
        return self.xvfb

    def watch(self):
        watcher = Watcher(self.config["xprobe"], self.display, self.root)
        self._stack.callback(watcher.stop)
        return watcher

    def serve(self, port, routes):
        lock = PortLock(port, timeout=240)
        self._stack.callback(lock.release)
        server = PanelServer(port, routes)
        self._stack.callback(server.stop)
        return server

    def environment(self, **changes):
        """The environment of a desktop session: the display, a home of its own and the XDG
        folders below the test's directory. A value of None removes the variable."""
        env = {
            "PATH": os.environ.get("PATH", "/usr/local/bin:/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": self.cache_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "LANG": "C.UTF-8",
        }
        if self.display is not None:
            env["DISPLAY"] = self.display
        for key, value in changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def launch(self, binary, env=None, name=None, argv=None, **popen):
        name = name or f"client{len(self.clients) + 1}"
        client = Client(argv or [binary], env or self.environment(), self.root, name, **popen)
        self.clients.append(client)
        self._stack.callback(client.stop)
        return client

    def main_window(self, client, timeout=30):
        """Waits until the client shows a window and returns it as xprobe sees it."""
        def shown():
            check(client.running(), f"the client ended early with status "
                                    f"{client.process.returncode}:\n{client.stderr()}")
            windows = self.probe.windows()
            return windows[0] if windows else None
        return wait_for(shown, timeout, "the client's window")


# ---------------------------------------------------------------------------------------------
# Checks on what a failed run wrote


FAILURE_REPORT = re.compile(
    r"thread '(?P<name>[^']*)' \((?P<tid>\d+)\) failed at (?P<file>[^\n]*?):(?P<line>\d+):"
    r"(?P<column>\d+):\n(?P<message>.*?)\nnote: [^\n]*backtrace[^\n]*\n", re.S)


def failure_reports(stderr):
    """The runtime's failure reports in `stderr`, in order, each as a match with the groups
    name, tid, file, line, column, message; and where each ends."""
    return list(FAILURE_REPORT.finditer(stderr))


# ---------------------------------------------------------------------------------------------
# PNG pixels, enough for the icon files of this repository (8-bit RGB or RGBA, not interlaced)


def png_argb(path):
    """The pixels of a PNG file as a list of rows of 0xAARRGGBB values."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = chunk
        elif kind == b"IDAT":
            idat += chunk
        at += 12 + length
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour, interlace = header[8], header[9], header[12]
    check(depth == 8 and colour in (2, 6) and interlace == 0,
          f"{path}: only 8-bit RGB or RGBA PNG files without interlacing are read here")
    channels = 4 if colour == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        row = []
        for x in range(width):
            r, g, b = line[x * channels:x * channels + 3]
            a = line[x * channels + 3] if channels == 4 else 0xFF
            row.append(a << 24 | r << 16 | g << 8 | b)
        rows.append(row)
        previous = line
    return rows


# ---------------------------------------------------------------------------------------------
# Running one scenario


class Skip(Exception):
    """The scenario cannot run on this machine; CTest counts it as skipped."""


SKIPPED = 77


def main(scenarios, argv=None):
    """Runs one scenario of a module and exits with its status:

        MODULE.py CONFIG SCENARIO

    CONFIG is the JSON file that tests/e2e/CMakeLists.txt writes into the build tree for the
    module (the client variants, the X helper, the ports compiled into the variants); SCENARIO
    is a key of the module's `scenarios` table. Each scenario is one CTest entry. Figures go to
    standard output; status 0 when it passed, 1 when a check failed, SKIPPED when it cannot run
    here, 2 for a wrong command line."""
    argv = sys.argv if argv is None else argv
    if len(argv) != 3 or argv[2] not in scenarios:
        sys.stderr.write(f"usage: {argv[0]} CONFIG {'|'.join(scenarios)}\n")
        sys.exit(2)
    with open(argv[1], encoding="utf-8") as f:
        config = json.load(f)
    try:
        scenarios[argv[2]](config)
    except AssertionError as error:
        sys.stderr.write(f"FAILED {argv[2]}: {error}\n")
        sys.exit(1)
    except Skip as reason:
        print(f"skipped {argv[2]}: {reason}")
        sys.exit(SKIPPED)
    print(f"passed {argv[2]}")
    sys.exit(0)

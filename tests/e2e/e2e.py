#!/usr/bin/python3
"""End-to-end tests of the client: the real binaries under Xvfb, pages served on 127.0.0.1.
Run as `e2e.py CONFIG SCENARIO` (harness.main), SCENARIO one of SCENARIOS below."""

import contextlib
import glob
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from harness import (Session, Skip, check, check_equal, failure_reports, file_route, fixture,
                     html_route, main, png_argb)

PAGES = fixture("pages")

# The client's own texts.
TITLE = "Quorvane"
SHELL_BUILD_FAILED = "erro ao executar o Quorvane Desktop: "
THREAD_START_FAILED = "unable to create thread with 8MiB stack: "
SETUP_FAILED = "Failed to setup app: "
CONTEXT_THREAD = "criando o contexto gerado do app"
CONTEXT_FAILED_LINE = "o contexto gerado da aplicação falhou durante a sua criação\n"
UNWRAP_FAILED = "called unwrap on an error value: "
DROPPED_MESSAGE = "vane: dropped a page message"


def refused(command):
    return f"Command {command} not allowed by ACL"


def not_found(command):
    return f"Command {command} not found"


# ---------------------------------------------------------------------------------------------
# The panel page and the cases it runs


def panel_routes(cases=(), extra=None):
    with open(os.path.join(PAGES, "index.html.in"), encoding="utf-8") as f:
        page = f.read().replace("@E2E_SERVER@", "")
    routes = {
        "/": html_route(page),
        "/probe.js": file_route(os.path.join(PAGES, "probe.js"), "text/javascript"),
        "/cases": cases_route(cases),
    }
    routes.update(extra or {})
    return routes


def cases_route(cases):
    body = json.dumps(list(cases)).encode()
    return lambda request: (200, [("Content-Type", "application/json")], body)


REFUSED, NOT_FOUND, ANSWERED = "refused", "not found", "answered"

# Commands that a page sends through window.__vaneBridge.invoke, with the answer that a remote
# page (the hosted panel) and a local page (on the asset origin) get: nothing is granted, so
# every group command and every application command of the panel is refused; an application
# command of a local page is not found; the channel fetch is not the authority's to refuse.
BRIDGE_CASES = [
    ("group command of a default set", "plugin:window|title", REFUSED, REFUSED),
    ("unknown command of a known group", "plugin:window|no_such_command", REFUSED, REFUSED),
    ("unknown group", "plugin:no_such_group|title", REFUSED, REFUSED),
    ("plugin: without |", "plugin:window", REFUSED, REFUSED),
    ("plugin: alone", "plugin:", REFUSED, REFUSED),
    ("empty command", "", REFUSED, NOT_FOUND),
    ("drag region maximize", "plugin:window|internal_toggle_maximize", REFUSED, REFUSED),
    ("application command", "greet", REFUSED, NOT_FOUND),
    ("application command with a capital Plugin:", "Plugin:window|title", REFUSED, NOT_FOUND),
    ("channel fetch", "plugin:__vane_channel__|fetch", ANSWERED, ANSWERED),
]

# Calls that invoke cannot send (probe.js makes them): each settles at once, rejected with the
# bridge script's own text, and never reaches the shell.
COMMAND_NOT_TEXT = "invoke: the command must be a string"
ARGS_NOT_SENT = "invoke: the arguments cannot be sent"
UNSENDABLE_CALLS = [
    ("number command", COMMAND_NOT_TEXT),
    ("undefined command", COMMAND_NOT_TEXT),
    ("String object command", COMMAND_NOT_TEXT),
    ("function args", ARGS_NOT_SENT),
    ("symbol args", ARGS_NOT_SENT),
    ("args holding a function", ARGS_NOT_SENT),
]

# Messages posted to the message handler directly, past the bridge: none carries the run's key,
# so none gets an answer (WebKit settles a message without a reply with undefined).
UNKEYED_MESSAGES = [
    ("wrong key", {"command": "plugin:window|title", "args": {}, "key": "wrong"}),
    ("no key", {"command": "greet", "args": {}}),
    ("not an object", "greet"),
]

# Requests on the asset origin from the local page, and the fixture page that answers each.
ASSET_REQUESTS = [
    ("/", "index"),
    ("/index.html", "index"),
    ("/about", "about"),
    ("/about.html", "about"),
    ("/about/", "about"),
    ("/%61bout", "about"),
    ("/docs", "docs"),
    ("/docs/", "docs"),
    ("/no/such/page", "index"),
    ("/about?page=2", "about"),
    ("/docs%5Cindex.html", "docs"),
    ("/%ff", "index"),
    # What a page's fetch() leaves unescaped on this scheme reaches the asset origin as it is
    # (it escapes "^", "{", "}", "`", spaces, quotes, "<" and ">" itself).
    ("/docs\\index.html", "docs"),
    ("/a\\b", "index"),
    ("/%zz", "index"),
    ("/a%2", "index"),
    ("/%", "index"),
    ("/a|b", "index"),
    ("/[x]", "index"),
    ("/about|", "index"),
    ("/about[1]", "index"),
    ("vane://localhost", "index"),
    ("vane://localhost?x", "index"),
    ("vane://LOCALHOST/about", "about"),
]

# Addresses of the asset scheme that are not the asset origin, which answers none of them: a
# fetch without CORS would give an opaque answer for a page, and gives a network error.
# (fetch() itself refuses an address with a user part.)
FOREIGN_ASSET_REQUESTS = ["vane://localhost:8080/", "vane://localhost:8080/about", "vane:///"]


def bridge_cases(local):
    cases = [{"name": name, "via": "bridge", "command": command, "args": {}, "wait": 5000}
             for name, command, _, _ in BRIDGE_CASES]
    # Far less time than an answer from the shell may take: these are answered in the page.
    cases += [{"name": name, "via": "odd", "call": name, "wait": 500}
              for name, _ in UNSENDABLE_CALLS]
    if local:
        cases += [{"name": f"asset {path}", "via": "fetch", "url": path}
                  for path, _ in ASSET_REQUESTS]
        cases += [{"name": f"foreign {url}", "via": "fetch", "url": url, "mode": "no-cors"}
                  for url in FOREIGN_ASSET_REQUESTS]
    else:
        cases += [{"name": name, "via": "message", "message": message, "wait": 1500}
                  for name, message in UNKEYED_MESSAGES]
    return cases


def check_bridge_answers(results, local):
    problems = []
    for name, command, remote_answer, local_answer in BRIDGE_CASES:
        got = results.get(name)
        expected = local_answer if local else remote_answer
        if expected == ANSWERED:
            ok = (got and got["state"] in ("resolved", "rejected")
                  and got.get("value") != refused(command))
        else:
            text = refused(command) if expected == REFUSED else not_found(command)
            ok = got == {"state": "rejected", "type": "string", "value": text}
            expected = repr(text)
        if not ok:
            problems.append(f"{command!r} ({name}): expected {expected}, got {got!r}")
    for name, text in UNSENDABLE_CALLS:
        got = results.get(name)
        if got != {"state": "rejected", "type": "string", "value": text}:
            problems.append(f"{name}: expected {text!r} at once, got {got!r}")
    check(not problems, "wrong answers of the bridge:\n  " + "\n  ".join(problems))


def check_page_environment(ready, href):
    check_equal(ready["href"], href, "the page's address")
    check_equal((ready["bridge"], ready["invoke"]), ("object", "function"),
                "window.__vaneBridge and its invoke")
    check(ready["frozen"], "window.__vaneBridge is not frozen")
    check(not ready["enumerable"], "window.__vaneBridge is enumerable")
    check(ready["handler"], "the page has no message handler \"vane\"")


def check_one_report(stderr, thread, prefix):
    """Standard error is one failure report of `thread` whose message begins with `prefix`;
    returns the message."""
    reports = failure_reports(stderr)
    check(len(reports) == 1 and reports[0].start() == 0 and reports[0].end() == len(stderr),
          f"standard error is not one failure report:\n{stderr}")
    check_equal(reports[0]["name"], thread, "thread of the failure report")
    message = reports[0]["message"]
    check(message.startswith(prefix), f"the message does not start with {prefix!r}:\n{stderr}")
    return message


def close_and_expect_clean_exit(session, client, window):
    session.probe.close(window)
    status = client.wait(20, "the client to end after WM_DELETE_WINDOW")
    check_equal(status, 0, "exit status after the window was closed")
    check(client.group_gone, "processes of the client were left running after it ended")
    return client.stderr()


def start_panel(session, config, cases=(), variant="panel", port="panel_port"):
    """X, the watcher, the test server and the client on it; returns them once the page has
    reported that it runs."""
    session.start_x()
    watcher = session.watch()
    routes = panel_routes(cases) if variant == "panel" else {"/cases": cases_route(cases)}
    server = session.serve(config[port], routes)
    client = session.launch(config["clients"][variant])
    ready = server.report("ready", 60)
    return watcher, server, client, ready


# ---------------------------------------------------------------------------------------------
# Scenarios


def scenario_window(config):
    """One window as the X server sees it, the first request, and closing it as a window manager
    does: status 0, nothing on standard error."""
    with Session(config, "window") as s:
        watcher, server, client, _ = start_panel(s, config)
        window = s.main_window(client)
        windows = s.probe.windows()
        check_equal(len(windows), 1, "number of mapped top-level windows")

        check_equal(window["net_wm_name"], TITLE, "_NET_WM_NAME")
        check_equal(window["wm_name"], TITLE, "WM_NAME")
        check_equal((window["width"], window["height"]), (1440, 900), "inner size")
        check_equal((window["x"], window["y"]), (240, 90), "position on the 1920x1080 screen")
        hints = window["normal_hints"]
        check(hints is not None, "the window has no WM_NORMAL_HINTS")
        check_equal(hints["min"], [1024, 700], "minimum size in WM_NORMAL_HINTS")
        check_equal(hints["max"], None, "maximum size in WM_NORMAL_HINTS")
        check("WM_DELETE_WINDOW" in window["protocols"], "WM_DELETE_WINDOW is not in WM_PROTOCOLS")
        check_equal(window["pid"], client.pid, "_NET_WM_PID")
        check("_NET_WM_STATE_MAXIMIZED_VERT" not in window["state"], "the window is maximised")

        icons = {(i["width"], i["height"]): i["argb"] for i in window["icons"]}
        check((32, 32) in icons, f"no 32x32 icon in _NET_WM_ICON (sizes: {list(icons)})")
        expected = "".join(f"{p:08x}" for row in png_argb(config["icon_png"]) for p in row)
        check_equal(icons[(32, 32)][:8], expected[:8], "first pixel of the 32x32 icon")
        check(icons[(32, 32)] == expected, "the 32x32 icon differs from icons/32x32.png")

        first = server.page_requests()[0]
        check_equal((first.path, first.query), ("/", "desktop=1"), "the first request")
        check_equal(watcher.mapped_windows(), [window["id"]], "windows mapped during the run")

        stderr = close_and_expect_clean_exit(s, client, window)
        check_equal(stderr, "", "standard error")


def check_quit_signal(config, number):
    """A signal that asks the client to quit ends it like a quit message: status 0, nothing on
    standard error, none of its processes left; also while the page still waits for an answer
    of the panel's server."""
    name = signal.Signals(number).name
    with Session(config, name.lower()) as s:
        asked = threading.Event()

        def unanswered(request):
            asked.set()
            time.sleep(10)  # longer than the client takes to end; the answer comes too late
            return 200, [("Content-Type", "text/plain")], b"late"

        s.start_x()
        server = s.serve(config["panel_port"], panel_routes(
            [{"name": "pending fetch", "via": "fetch", "url": "/unanswered"}],
            {"/unanswered": unanswered}))
        client = s.launch(config["clients"]["panel"])
        server.report("ready", 60)
        check(asked.wait(30), "the page did not start its fetch")
        s.main_window(client)
        os.kill(client.pid, number)
        check_equal(client.wait(20, f"the client to end after {name}"), 0, "exit status")
        check(client.group_gone, "processes of the client were left running")
        check_equal(client.stderr(), "", "standard error")


def scenario_sigterm(config):
    check_quit_signal(config, signal.SIGTERM)


def scenario_sigint(config):
    check_quit_signal(config, signal.SIGINT)


def scenario_bridge_remote(config):
    """The bridge's answers to the hosted panel (a remote page), and messages without the run's
    key, which get no answer and one line each on standard error that does not hold the key."""
    with Session(config, "bridge-remote") as s:
        _, server, client, ready = start_panel(s, config, bridge_cases(local=False))
        check_page_environment(ready, f"http://127.0.0.1:{config['panel_port']}/?desktop=1")
        results = server.report("results", 60)["results"]
        check_bridge_answers(results, local=False)

        for name, _ in UNKEYED_MESSAGES:
            got = results.get(name)
            check(got in ({"state": "pending"}, {"state": "resolved", "type": "undefined"}),
                  f"a message without the key ({name}) got an answer: {got!r}")

        window = s.main_window(client)
        stderr = close_and_expect_clean_exit(s, client, window)
        lines = stderr.splitlines()
        check_equal(len(lines), len(UNKEYED_MESSAGES),
                    f"lines on standard error (one per message without the key):\n{stderr}")
        check(all(line.startswith(DROPPED_MESSAGE) for line in lines),
              f"standard error holds other lines than the dropped messages':\n{stderr}")
        # The key is 32 random bytes; no line may carry it in any spelling.
        check(not re.search(r"[0-9A-Za-z+/=_-]{32,}", stderr),
              f"standard error holds something that looks like a key:\n{stderr}")


def scenario_bridge_local(config):
    """The bridge's answers to a page on the asset origin, and how that origin answers paths."""
    with Session(config, "bridge-local") as s:
        _, server, client, ready = start_panel(s, config, bridge_cases(local=True),
                                               variant="local", port="local_port")
        check_page_environment(ready, "vane://localhost/")
        results = server.report("results", 60)["results"]
        check_bridge_answers(results, local=True)

        problems = []
        for path, page in ASSET_REQUESTS:
            got = results.get(f"asset {path}")
            if not (got and got["state"] == "fetched" and got["status"] == 200
                    and f"e2e-page:{page}" in got["text"]):
                problems.append(f"{path}: expected the page {page!r}, got {got!r}")
        for url in FOREIGN_ASSET_REQUESTS:
            got = results.get(f"foreign {url}")
            if not (got and got["state"] == "threw"):
                problems.append(f"{url}: expected a network error, got {got!r}")
        check(not problems, "wrong answers of the asset origin:\n  " + "\n  ".join(problems))

        window = s.main_window(client)
        check_equal(close_and_expect_clean_exit(s, client, window), "", "standard error")


def scenario_bridge_other_authority(config):
    """An address of the asset scheme with a user part or a port is not the asset origin. The
    engine lets a top-level page have such an address, and the bridge would take a page there
    for a local one; but the asset origin does not answer such an address, so no page comes up
    there. The local page navigates to each in turn: no page at the other address reports."""
    with Session(config, "bridge-other-authority") as s:
        s.start_x()
        cases = []
        server = s.serve(config["local_port"],
                         {"/cases": lambda request: cases_route(cases)(request)})

        def readies():
            with server.changed:
                return sum(1 for r in server.reports if isinstance(r, dict) and
                           r.get("kind") == "ready")
        for run, address in enumerate(["vane://user@localhost/", "vane://localhost:8080/"]):
            cases[:] = [{"name": "navigate", "via": "navigate", "url": address}]
            before = readies()
            client = s.launch(config["clients"]["local"], name=f"run{run + 1}")
            server.report("ready", 60, index=before)
            server.report("results", 60, index=run)
            window = s.main_window(client)
            # Served, the page would report within a second; a generous wait for a loaded
            # machine.
            time.sleep(10)
            check_equal(readies(), before + 1, f"pages that reported after navigating to {address}")
            check_equal(close_and_expect_clean_exit(s, client, window), "",
                        f"standard error after navigating to {address}")


def scenario_drag_region(config):
    """A press and drag, then a double click, on the page's drag region: the shell's drag-region
    script asks for a window drag and a maximize, both refused, so the window stays where it is,
    as it is, and the client runs on."""
    with Session(config, "drag-region") as s:
        watcher, server, client, _ = start_panel(s, config)
        before = s.main_window(client)
        mark = watcher.mark()

        # The region is the top 200 pixels of the page.
        x, y = before["x"] + 720, before["y"] + 100
        s.probe.drag(x, y, x + 300, y + 200)
        pressed = server.report("input", 20, lambda r: r["type"] == "mousedown")
        check(pressed["inRegion"], "the press did not reach the drag region")
        server.report("input", 20, lambda r: r["type"] == "mouseup")
        # Two clicks make a double click only within the double-click time; a loaded machine may
        # stretch them apart, so a few tries are allowed.
        for attempt in range(3):
            s.probe.double_click(x, y)
            with contextlib.suppress(AssertionError):
                clicked = server.report("input", 5, lambda r: r["type"] == "dblclick")
                break
        else:
            raise AssertionError("no double click reached the page")
        check(clicked["inRegion"], "the double click did not reach the drag region")

        check(client.running(), "the client ended during the drag")
        after = s.probe.windows()
        check_equal(len(after), 1, "number of windows")
        keys = ("id", "x", "y", "width", "height", "state")
        check_equal({k: after[0][k] for k in keys}, {k: before[k] for k in keys},
                    "the window after the drag and the double click")
        requests = [e["type"] for e in watcher.since(mark) if e["event"] == "message"]
        check_equal(requests, [], "requests to the window manager")
        check_equal(close_and_expect_clean_exit(s, client, after[0]), "", "standard error")


def scenario_cookie_restart(config):
    """A cookie that the panel sets is sent again by the next run of the client, which finds it
    in the browsing profile; the profile is all that the client leaves in the data folder."""
    token = os.urandom(8).hex()

    def panel(request):
        headers = [("Content-Type", "text/html; charset=utf-8")]
        if "quorvane_e2e=" not in request.headers.get("Cookie", ""):
            headers.append(("Set-Cookie", f"quorvane_e2e={token}; Max-Age=86400; Path=/; "
                                          "HttpOnly; SameSite=Lax"))
        return 200, headers, page(request)[2]

    with Session(config, "cookie-restart") as s:
        s.start_x()
        routes = panel_routes()
        page = routes["/"]
        routes["/"] = panel
        server = s.serve(config["panel_port"], routes)
        for run in (1, 2):
            start = len(server.page_requests())
            client = s.launch(config["clients"]["panel"], name=f"run{run}")
            server.report("ready", 60, index=run - 1)
            first = server.page_requests()[start]
            cookie = first.headers.get("Cookie", "")
            if run == 1:
                check("quorvane_e2e=" not in cookie, f"a fresh profile sent a cookie: {cookie}")
            else:
                check(f"quorvane_e2e={token}" in cookie.split("; "),
                      f"the cookie did not survive the restart; Cookie: {cookie!r}")
            window = s.main_window(client)
            check_equal(close_and_expect_clean_exit(s, client, window), "",
                        f"standard error of run {run}")
        check(os.path.isdir(os.path.join(s.data_home, "com.quorvane.desktop")),
              "no browsing profile in $XDG_DATA_HOME/com.quorvane.desktop")
        check_equal(sorted(os.listdir(s.data_home)), ["com.quorvane.desktop"],
                    "what the client left in $XDG_DATA_HOME")


def scenario_no_display(config):
    """Without DISPLAY and WAYLAND_DISPLAY the shell cannot be built."""
    with Session(config, "no-display") as s:
        client = s.launch(config["clients"]["product"],
                          env=s.environment(DISPLAY=None, WAYLAND_DISPLAY=None))
        check_equal(client.wait(30), 101, "exit status")
        check_one_report(client.stderr(), "main", SHELL_BUILD_FAILED)


def check_context_failure(config, variant, error):
    """A context that cannot be built: the context thread's report, then main's fixed line,
    status 101, and no window (nothing is created on the X server at all)."""
    with Session(config, variant) as s:
        s.start_x()
        watcher = s.watch()
        client = s.launch(config["clients"][variant])
        check_equal(client.wait(30), 101, "exit status")
        stderr = client.stderr()
        check(stderr.endswith(CONTEXT_FAILED_LINE),
              f"standard error does not end with main's line {CONTEXT_FAILED_LINE!r}:\n{stderr}")
        check_one_report(stderr[:-len(CONTEXT_FAILED_LINE)], CONTEXT_THREAD,
                         UNWRAP_FAILED + error)
        check_equal(watcher.since(1), [], "what the client did on the X server")


def scenario_bad_url(config):
    check_context_failure(config, "bad_url", "UrlParseError")


def scenario_bad_version(config):
    check_context_failure(config, "bad_version", "SemverParseError")


NOBODY = 65534


def tasks_of_user(uid):
    """How many tasks (threads) run with `uid` as their real user: what RLIMIT_NPROC counts."""
    count = 0
    for status in glob.glob("/proc/[0-9]*/task/[0-9]*/status"):
        with contextlib.suppress(OSError), open(status, encoding="utf-8") as f:
            for line in f:
                if line.startswith("Uid:"):
                    count += int(line.split()[1]) == uid
                    break
    return count


def copy_client(binary, folder):
    """Copies a client's executable into `folder`, readable and runnable by every user; returns
    the copy."""
    target = os.path.join(folder, os.path.basename(binary))
    shutil.copy2(binary, target)
    os.chmod(target, 0o755)
    return target


def scenario_thread_refused(config):
    """The system refuses to start the context thread: pthread_create fails with EAGAIN under a
    process limit (RLIMIT_NPROC), which counts every task of the user.

    Root is exempt from that limit (CAP_SYS_RESOURCE), so the client runs as the unprivileged
    uid 65534 (nobody), from a copy in a folder that this uid can read; the test needs root for
    that and is skipped without it. The limit is set in the child after the switch of user, just
    before exec: the kernel checks RLIMIT_NPROC at setuid (execve then fails if it was exceeded
    there) and at every clone, so exec works and only later threads are refused.

    The web engine's allocator starts a thread of its own while the libraries load, before main,
    and the process dies by a signal when that fails. So the limit is raised one task at a time,
    from the tasks that the uid already runs plus one, until the process gets past the loading of
    the libraries (it no longer ends by a signal): the first thread that main starts, the context
    thread, is then the one the system refuses. This needs nothing but a Linux kernel, whatever
    else runs as that uid and whatever threads the libraries start."""
    if os.geteuid() != 0:
        raise Skip("running the client as another user needs root")
    with Session(config, "thread-refused") as s:
        folder = tempfile.mkdtemp(prefix="quorvane-e2e-bin-")
        try:
            os.chmod(folder, 0o755)
            binary = copy_client(config["clients"]["product"], folder)
            base = tasks_of_user(NOBODY)
            statuses = []
            for limit in range(base + 1, base + 17):
                def limit_tasks(limit=limit):
                    resource.setrlimit(resource.RLIMIT_NPROC, (limit, limit))
                client = s.launch(binary, env=s.environment(DISPLAY=None),
                                  name=f"limit{limit}", preexec_fn=limit_tasks,
                                  user=NOBODY, group=NOBODY, extra_groups=[])
                statuses.append(client.wait(30))
                if statuses[-1] >= 0:
                    break
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        check_equal(statuses[-1], 101, f"exit status (statuses by limit from {base + 1}: "
                                       f"{statuses})")
        print(f"statuses under a limit of {base + 1} tasks and up: {statuses}")
        stderr = client.stderr()
        message = check_one_report(stderr, "main", THREAD_START_FAILED)
        check("11" in message and "Resource temporarily unavailable" in message,
              f"the message does not carry the system error EAGAIN:\n{stderr}")


def scenario_profile_unwritable(config):
    """The browsing profile's data or cache folder cannot be made ($XDG_DATA_HOME or
    $XDG_CACHE_HOME is a regular file, so mkdir fails with ENOTDIR even for root): the shell
    fails its set-up, status 101."""
    with Session(config, "profile-unwritable") as s:
        s.start_x()
        blocker = os.path.join(s.root, "not-a-folder")
        with open(blocker, "w", encoding="utf-8") as f:
            f.write("a file where a folder should be\n")
        for variable in ("XDG_DATA_HOME", "XDG_CACHE_HOME"):
            client = s.launch(config["clients"]["product"], name=variable,
                              env=s.environment(**{variable: blocker}))
            check_equal(client.wait(30), 101, f"exit status with {variable} unusable")
            check_one_report(client.stderr(), "main", SETUP_FAILED)


def scenario_installed_client(config):
    """`cmake --install` of the build into a prefix of its own puts the client there alone, in
    bin/ (the build's CMAKE_INSTALL_BINDIR), and it runs from there: it opens the display and
    builds its context from what is compiled into it. Its profile's data folder cannot be made,
    so it stops at its set-up, status 101, before it would load the panel's address (not on
    127.0.0.1)."""
    with Session(config, "installed-client") as s:
        prefix = os.path.join(s.root, "prefix")
        subprocess.run([config["cmake"], "--install", config["build_dir"], "--prefix", prefix],
                       check=True, stdout=subprocess.DEVNULL)
        client_path = os.path.join(config["install_bindir"], "quorvane-desktop")
        installed = [os.path.relpath(os.path.join(folder, name), prefix)
                     for folder, _, names in os.walk(prefix) for name in names]
        check_equal(installed, [client_path], "what the install put in the prefix")
        s.start_x()
        blocker = os.path.join(s.root, "not-a-folder")
        with open(blocker, "w", encoding="utf-8") as f:
            f.write("a file where a folder should be\n")
        client = s.launch(os.path.join(prefix, client_path),
                          env=s.environment(XDG_DATA_HOME=blocker))
        check_equal(client.wait(30), 101, "exit status")
        check_one_report(client.stderr(), "main", SETUP_FAILED)


def scenario_profile_private(config):
    """Folders of the browsing profile that exist already: the user's own are made private
    (0700) before the window shows, also when they were 0755; one that belongs to another user
    (uid 65534, made so by root; skipped without root) fails the set-up, status 101, no window.
    A folder that is a symbolic link keeps its target's mode, and its target's owner is checked."""
    if os.geteuid() != 0:
        raise Skip("giving a folder to another user needs root")
    with Session(config, "profile-private") as s:
        folders = {"XDG_DATA_HOME": os.path.join(s.data_home, "com.quorvane.desktop"),
                   "XDG_CACHE_HOME": os.path.join(s.cache_home, "com.quorvane.desktop")}
        for folder in folders.values():
            os.mkdir(folder)
            os.chmod(folder, 0o755)
        _, _, client, _ = start_panel(s, config)
        window = s.main_window(client)
        for variable, folder in folders.items():
            check_equal(oct(os.stat(folder).st_mode & 0o7777), oct(0o700),
                        f"mode of the profile folder below ${variable} once the window shows")
        check_equal(close_and_expect_clean_exit(s, client, window), "", "standard error")

        for variable, folder in folders.items():
            os.chown(folder, NOBODY, NOBODY)
            watcher = s.watch()
            client = s.launch(config["clients"]["panel"], name=f"foreign-{variable}")
            check_equal(client.wait(30), 101, f"exit status with a foreign folder below ${variable}")
            message = check_one_report(client.stderr(), "main", SETUP_FAILED)
            check(folder in message and str(NOBODY) in message,
                  f"the message does not name the folder and its owner:\n{message}")
            check_equal(watcher.mapped_windows(), [], "windows mapped")
            watcher.stop()
            os.chown(folder, 0, 0)

        # A profile folder that is a symbolic link to a shared folder of the user's (1777, as
        # /tmp): the target keeps its mode; a link to another user's folder fails as above.
        data_folder = folders["XDG_DATA_HOME"]
        shared = os.path.join(s.root, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        shutil.rmtree(data_folder)
        os.symlink(shared, data_folder)
        client = s.launch(config["clients"]["panel"], name="linked")
        window = s.main_window(client)
        check_equal(oct(os.stat(shared).st_mode & 0o7777), oct(0o1777),
                    "mode of the folder that the profile folder links to")
        check_equal(close_and_expect_clean_exit(s, client, window), "", "standard error")
        os.chown(shared, NOBODY, NOBODY)
        client = s.launch(config["clients"]["panel"], name="linked-foreign")
        check_equal(client.wait(30), 101, "exit status with a link to a foreign folder")
        check_one_report(client.stderr(), "main", SETUP_FAILED)
        check_equal(oct(os.stat(shared).st_mode & 0o7777), oct(0o1777),
                    "mode of the foreign folder that the profile folder links to")


SCENARIOS = {
    "window": scenario_window,
    "sigterm": scenario_sigterm,
    "sigint": scenario_sigint,
    "bridge-remote": scenario_bridge_remote,
    "bridge-local": scenario_bridge_local,
    "bridge-other-authority": scenario_bridge_other_authority,
    "drag-region": scenario_drag_region,
    "cookie-restart": scenario_cookie_restart,
    "no-display": scenario_no_display,
    "bad-url": scenario_bad_url,
    "bad-version": scenario_bad_version,
    "thread-refused": scenario_thread_refused,
    "profile-unwritable": scenario_profile_unwritable,
    "profile-private": scenario_profile_private,
    "installed-client": scenario_installed_client,
}


if __name__ == "__main__":
    main(SCENARIOS)

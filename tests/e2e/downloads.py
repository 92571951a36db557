#!/usr/bin/python3
"""End-to-end tests of downloads: whatever a page (the panel or an iframe of another origin)
starts, without a click of the user's, ends up under a new name in the user's download folder,
complete, and nothing else is written or replaced anywhere under the home folder. Run as
`downloads.py CONFIG SCENARIO` (harness.main) with the downloads' own config file, SCENARIO one
of SCENARIOS below."""

import gzip
import hashlib
import json
import os
import signal
import socket
import subprocess
import threading
import time

from harness import Session, Skip, check, check_equal, fixture, html_route, main, wait_for
from e2e import close_and_expect_clean_exit

PAGE = fixture("downloads", "page.html")

# The prefix of the folder in which the shell writes a download until it is complete.
STAGING_PREFIX = ".vane-download-"
NOTES = "notes.txt"

MiB = 1 << 20
# The most that the downloads together receive between two looks at the free space, and the
# most free space they keep (download_space.hpp).
SPACE_CHECK_BYTES = MiB
MAX_RESERVE = 1 << 30
# The highest number that a download's name is given (download_names.hpp).
MAX_NAME_NUMBER = 9999


def page_route():
    with open(PAGE, encoding="utf-8") as f:
        return html_route(f.read())


def plan_route(plan):
    body = json.dumps(plan).encode()
    return lambda request: (200, [("Content-Type", "application/json")], body)


def attachment_route(body, file_name):
    headers = [("Content-Type", "application/octet-stream"),
               ("Content-Disposition", f'attachment; filename="{file_name}"')]
    return lambda request: (200, headers, body)


def tree(root):
    """Every folder and file below `root`, as paths relative to it."""
    found = set()
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def numbered(number):
    return NOTES if number == 0 else f"notes ({number}).txt"


def staging_folders(folder):
    if not os.path.isdir(folder):
        return []
    return [name for name in os.listdir(folder) if name.startswith(STAGING_PREFIX)]


def wait_for_downloads(folder, names, timeout=60):
    """Waits until every name is in `folder` and no download is being written there."""
    def done():
        present = set(os.listdir(folder)) if os.path.isdir(folder) else set()
        return set(names) <= present and not staging_folders(folder)
    def there():
        if not os.path.isdir(folder):
            return None
        found = sorted(os.listdir(folder))
        return found if len(found) <= 20 else found[:20] + [f"and {len(found) - 20} more"]
    wait_for(done, timeout, f"{sorted(names)} in {folder} (there: {there()})")


def wait_for_quiet_stderr(client, seconds=3, timeout=120):
    """Waits until the client's standard error has not changed for `seconds`: the shell is done
    with what the page started."""
    last = {"text": client.stderr(), "since": time.monotonic()}

    def settled():
        text = client.stderr()
        if text != last["text"]:
            last.update(text=text, since=time.monotonic())
        return time.monotonic() - last["since"] >= seconds
    wait_for(settled, timeout, "standard error to settle")


def check_home(home, before, added, what):
    """Nothing but `added` has appeared under `home`, and nothing has gone."""
    after = tree(home)
    check_equal(sorted(after - before), sorted(added), f"what appeared under the home folder {what}")
    check_equal(sorted(before - after), [], f"what went from the home folder {what}")


def payloads(role):
    """A blob and an attachment whose bytes say where they come from."""
    blob = (f"blob of the {role} page\n" * 4000).encode()
    attachment = hashlib.sha256(role.encode()).digest() * (1 << 16)  # 2 MiB
    return blob, attachment


# ---------------------------------------------------------------------------------------------
# Scenarios


def scenario_no_replace(config):
    """The panel and an iframe of another origin each start a `download` link to a blob named
    "notes.txt" and an attachment named with "../" parts, while "~/notes.txt" and
    "~/Downloads/notes.txt" exist: both keep their bytes, the four downloads are in ~/Downloads
    under "notes (1).txt" ... "notes (4).txt" with their full content, nothing else appears under
    the home folder, and the client still closes with status 0 and nothing on standard error."""
    with Session(config, "downloads-no-replace") as s:
        s.start_x()
        downloads = os.path.join(s.home, "Downloads")
        keep = {os.path.join(s.home, NOTES): b"the user's own notes in the home folder\n",
                os.path.join(downloads, NOTES): b"the user's own notes in Downloads\n"}
        for path, data in keep.items():
            write(path, data)
        before = tree(s.home)

        top_blob, top_attachment = payloads("top")
        frame_blob, frame_attachment = payloads("frame")
        frame_server = s.serve(config["downloads_frame_port"], {
            "/frame": page_route(),
            "/plan": plan_route({"role": "frame", "blobs": [{"name": NOTES,
                                                              "text": frame_blob.decode()}],
                                 "attachments": ["/attachment"]}),
            "/attachment": attachment_route(frame_attachment, "../../../notes.txt"),
        })
        frame_url = f"http://127.0.0.1:{config['downloads_frame_port']}/frame"
        server = s.serve(config["downloads_port"], {
            "/": page_route(),
            "/plan": plan_route({"role": "top", "blobs": [{"name": NOTES,
                                                            "text": top_blob.decode()}],
                                 "attachments": ["/attachment"], "frame": frame_url}),
            "/attachment": attachment_route(top_attachment, "../../notes.txt"),
        })

        client = s.launch(config["clients"]["downloads"])
        for where in (server, frame_server):
            started = where.report("started", 60)
            check("error" not in started, f"the page failed: {started.get('error')}")
        window = s.main_window(client)
        new = [numbered(n) for n in range(1, 5)]
        wait_for_downloads(downloads, new)

        for path, data in keep.items():
            check_equal(read(path), data, f"the bytes of {path}")
        found = {name: read(os.path.join(downloads, name)) for name in new}
        expected = {digest(d): what for d, what in ((top_blob, "panel blob"),
                                                    (top_attachment, "panel attachment"),
                                                    (frame_blob, "iframe blob"),
                                                    (frame_attachment, "iframe attachment"))}
        got = {name: expected.get(digest(data), f"{len(data)} unknown bytes")
               for name, data in found.items()}
        print(f"downloads: {json.dumps(got, indent=1)}")
        check_equal(sorted(got.values()), sorted(expected.values()),
                    "the downloads, each complete and under a name of its own")
        added = [os.path.join("Downloads", name) for name in new]
        check_home(s.home, before, added, "while the client runs")

        check_equal(close_and_expect_clean_exit(s, client, window), "", "standard error")
        check_home(s.home, before, added, "after the client ended")


def scenario_configured_folder(config):
    """With the download folder configured in user-dirs.dirs, the downloads go there and no
    "~/Downloads" appears: a folder that does not exist yet is made; a download folder that is
    the home folder itself is the user's choice too, and "~/notes.txt" there keeps its bytes."""
    home_notes = b"the user's own notes in the home folder\n"
    # user-dirs.dirs value, the folder below the home folder, the names the downloads get
    for setting, below_home, names in (("$HOME/Baixados", "Baixados", [numbered(0), numbered(1)]),
                                       ("$HOME/", "", [numbered(1), numbered(2)])):
        with Session(config, "downloads-configured") as s:
            s.start_x()
            write(os.path.join(s.config_home, "user-dirs.dirs"),
                  f'XDG_DOWNLOAD_DIR="{setting}"\n'.encode())
            write(os.path.join(s.home, NOTES), home_notes)
            before = tree(s.home)
            blob, attachment = payloads("top")
            server = s.serve(config["downloads_port"], {
                "/": page_route(),
                "/plan": plan_route({"role": "top",
                                     "blobs": [{"name": NOTES, "text": blob.decode()}],
                                     "attachments": ["/attachment"]}),
                "/attachment": attachment_route(attachment, "../notes.txt"),
            })
            client = s.launch(config["clients"]["downloads"])
            server.report("started", 60)
            window = s.main_window(client)
            folder = os.path.join(s.home, below_home)
            wait_for_downloads(folder, names)

            check_equal(sorted(digest(read(os.path.join(folder, name))) for name in names),
                        sorted([digest(blob), digest(attachment)]),
                        f"the downloads with XDG_DOWNLOAD_DIR={setting}")
            check_equal(read(os.path.join(s.home, NOTES)), home_notes, "the bytes of ~/notes.txt")
            added = [os.path.join(below_home, name) for name in names]
            if below_home:
                added.append(below_home)  # made for the download
            check_home(s.home, before, added, f"with XDG_DOWNLOAD_DIR={setting}")
            check_equal(close_and_expect_clean_exit(s, client, window), "", "standard error")
            check_home(s.home, before, added, "after the client ended")


class BrokenServer:
    """Answers every request on a port of its own with an attachment whose Content-Length (or,
    for "/chunked", whose chunk) promises more than it sends: a part of the body, then, once `cut` is set, the connection is
    closed; a request for "/held" is kept open until the test ends."""

    PROMISED = 4 << 20
    SENT = 1 << 20

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.cut = threading.Event()
        self.done = threading.Event()
        self.connections = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)
            threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = connection.recv(4096)
            if not chunk:
                return
            request += chunk
        path = request.split(b" ")[1].decode()
        name = path.strip("/") + ".bin"
        # "/chunked": sent chunked, cut inside a chunk that promises more.
        length, body = ((f"Content-Length: {self.PROMISED}", b"") if path != "/chunked" else
                        ("Transfer-Encoding: chunked", f"{self.PROMISED:x}\r\n".encode()))
        head = ("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                f"Content-Disposition: attachment; filename=\"{name}\"\r\n"
                f"{length}\r\nConnection: close\r\n\r\n")
        try:
            connection.sendall(head.encode() + body + b"x" * self.SENT)
            (self.done if path == "/held" else self.cut).wait(120)
            connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        connection.close()

    def stop(self):
        self.cut.set()
        self.done.set()
        self.listener.close()


def scenario_broken_download(config):
    """Downloads whose connection is closed in the middle of their body (one with a
    Content-Length, one sent chunked), and one that is still
    running when the window is closed, leave no file under their final names and no partial
    file anywhere; a blob download and a gzip-coded attachment (whose Content-Length counts the
    coded bytes) beside them are complete in "~/Downloads", which is made."""
    with Session(config, "downloads-broken") as s:
        s.start_x()
        broken = BrokenServer()
        s._stack.callback(broken.stop)
        before = tree(s.home)
        blob, _ = payloads("top")
        coded = b"a text that is sent gzip-coded\n" * 20000
        base = f"http://127.0.0.1:{broken.port}"
        server = s.serve(config["downloads_port"], {
            "/": page_route(),
            "/plan": plan_route({"role": "top", "blobs": [{"name": NOTES, "text": blob.decode()}],
                                 "attachments": ["/coded", f"{base}/broken", f"{base}/chunked",
                                                 f"{base}/held"]}),
            "/coded": lambda request: (200, [
                ("Content-Type", "text/plain"), ("Content-Encoding", "gzip"),
                ("Content-Disposition", 'attachment; filename="coded.txt"')],
                gzip.compress(coded)),
        })
        client = s.launch(config["clients"]["downloads"])
        server.report("started", 60)
        window = s.main_window(client)
        downloads = os.path.join(s.home, "Downloads")

        def written():
            """The files of each download being written: {staging folder: {name: size}}."""
            return {staging: {name: os.path.getsize(os.path.join(downloads, staging, name))
                              for name in os.listdir(os.path.join(downloads, staging))}
                    for staging in staging_folders(downloads)}

        def all_written():
            found = written()
            return found if len(found) == 3 and all(
                max(files.values(), default=0) >= BrokenServer.SENT
                for files in found.values()) else None

        # The three are being written, under temporary names in the download folder.
        print(f"unfinished downloads: {wait_for(all_written, 60, 'the unfinished downloads')}")
        broken.cut.set()
        complete = [NOTES, "coded.txt"]
        wait_for(lambda: len(staging_folders(downloads)) == 1 and
                 set(complete) <= set(os.listdir(downloads)),
                 60, "the broken downloads to be removed and the others to be in place")
        check_equal(sorted(os.listdir(downloads)), sorted(complete + staging_folders(downloads)),
                    "~/Downloads while one download still runs")
        check_equal(read(os.path.join(downloads, NOTES)), blob, "the blob download")
        check_equal(read(os.path.join(downloads, "coded.txt")), coded, "the gzip-coded download")

        check_equal(close_and_expect_clean_exit(s, client, window), "", "standard error")
        check_home(s.home, before, ["Downloads"] + [os.path.join("Downloads", name)
                                                    for name in complete],
                   "after the client ended")


def free_bytes(folder):
    space = os.statvfs(folder)
    return space.f_bavail * space.f_frsize


def mount_tmpfs(s, folder, size):
    """Mounts a tmpfs of `size` on `folder` (made for it) until the session ends, whatever
    happens: the unmount is on the session's stack, so it comes after the client is stopped. The
    scenario is skipped without root or when the mount fails."""
    if os.geteuid() != 0:
        raise Skip("mounting a tmpfs needs root")
    os.makedirs(folder)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0700", "tmpfs",
                              folder], capture_output=True, text=True, check=False)
    if mounted.returncode != 0:
        raise Skip(f"a tmpfs cannot be mounted on {folder}: {mounted.stderr.strip()}")

    def unmount():
        if subprocess.run(["umount", folder], capture_output=True, check=False).returncode:
            subprocess.run(["umount", "--lazy", folder], capture_output=True, check=False)
    s._stack.callback(unmount)


class FreeSpaceWatch:
    """Samples the free space of a file system in a thread of its own, every millisecond or
    so, and keeps the least seen."""

    def __init__(self, folder):
        self.least = free_bytes(folder)
        self.samples = 0
        self._stop = threading.Event()

        def sample():
            while not self._stop.is_set():
                self.least = min(self.least, free_bytes(folder))
                self.samples += 1
                time.sleep(0.001)
        self._thread = threading.Thread(target=sample, daemon=True)
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join()


def scenario_reserve(config):
    """With ~/Downloads on a 64 MiB tmpfs (reserve: a tenth of it), a blob and a 20 MiB
    attachment are downloaded complete; then the page starts three more 20 MiB attachments at
    once, more than the space left above the reserve: the free space never goes below the
    reserve by more than one check interval, the downloads that cannot finish are cancelled and
    leave no file and no staging folder, and the earlier ones stay complete. Then, with another
    file taking the space down to half the reserve, 50 more downloads are cancelled as they
    start. One line on standard error says that downloads are cancelled, and the client goes on
    and closes with status 0."""
    with Session(config, "downloads-reserve") as s:
        downloads = os.path.join(s.home, "Downloads")
        mount_tmpfs(s, downloads, "64m")
        s.start_x()
        space = os.statvfs(downloads)
        reserve = min(MAX_RESERVE, space.f_blocks * space.f_frsize // 10)
        before = tree(s.home)

        def attachment(name):
            return hashlib.sha256(name.encode()).digest() * (20 * MiB // 32)
        later = [f"later{n}.bin" for n in range(3)]
        bodies = {name: attachment(name) for name in ["first.bin"] + later}
        blob, _ = payloads("top")
        release, release_last = threading.Event(), threading.Event()
        s._stack.callback(release.set)
        s._stack.callback(release_last.set)

        def next_plan(request):
            release.wait(120)
            return plan_route({"role": "top", "attachments": [f"/{n}" for n in later],
                               "then": "/last"})(request)

        def last_plan(request):
            release_last.wait(120)
            return plan_route({"role": "top",
                               "blobs": [{"name": "late.txt", "text": "late"}] * 50})(request)
        routes = {f"/{name}": attachment_route(body, name) for name, body in bodies.items()}
        routes.update({
            "/": page_route(),
            "/plan": plan_route({"role": "top", "blobs": [{"name": NOTES, "text": blob.decode()}],
                                 "attachments": ["/first.bin"], "then": "/next"}),
            "/next": next_plan,
            "/last": last_plan,
        })
        server = s.serve(config["downloads_port"], routes)
        client = s.launch(config["clients"]["downloads"])
        server.report("started", 60)
        window = s.main_window(client)
        wait_for_downloads(downloads, [NOTES, "first.bin"])

        watch = FreeSpaceWatch(downloads)
        s._stack.callback(watch.stop)
        release.set()
        server.report("started", 60, where=lambda r: r.get("step") == 1)
        line = (f'vane: downloads are cancelled: less than {reserve} bytes are free for '
                f'"{downloads}" (reported once)\n')
        wait_for(lambda: staging_folders(downloads), 60, "the later downloads to start")
        wait_for(lambda: not staging_folders(downloads), 60, "the later downloads to end")
        watch.stop()
        print(f"least free space {watch.least} bytes in {watch.samples} samples, reserve "
              f"{reserve}, {free_bytes(downloads)} free at the end")
        check(watch.least >= reserve - SPACE_CHECK_BYTES,
              f"the free space went down to {watch.least} bytes, below the reserve of {reserve} "
              f"less one check interval")

        found = sorted(os.listdir(downloads))
        check(set(found) < {NOTES, "first.bin", *later} and {NOTES, "first.bin"} <= set(found),
              f"~/Downloads holds {found}: expected the first downloads and not every later one")
        for name in found:
            expected = blob if name == NOTES else bodies[name]
            check(read(os.path.join(downloads, name)) == expected, f"{name} is not complete")

        filler = os.path.join(downloads, "filler")
        write(filler, b"f" * (free_bytes(downloads) - reserve // 2))
        release_last.set()
        server.report("started", 60, where=lambda r: r.get("step") == 2)
        wait_for_quiet_stderr(client)
        check_equal(sorted(os.listdir(downloads)), sorted(found + ["filler"]),
                    "~/Downloads after the downloads started with half the reserve free")
        os.remove(filler)
        check_equal(close_and_expect_clean_exit(s, client, window), line, "standard error")
        check_home(s.home, before, [os.path.join("Downloads", name) for name in found],
                   "after the client ended")


def scenario_not_kept(config):
    """Downloads that cannot be kept, each with one line on standard error for all that the page
    starts, the client going on and closing with status 0 and nothing appearing under the home
    folder: when the download folder cannot be made ("~/Downloads" is a file; the file keeps its
    bytes), every download is cancelled; when "x.bin" and every numbered name up to
    "x (9999).bin" are taken in it, each finished download of that name is removed, staging
    folder and all, while one of another name is kept."""
    blocker_bytes = b"a file where the download folder would be\n"

    def folder_is_a_file(home):
        write(os.path.join(home, "Downloads"), blocker_bytes)

    def names_taken(home):
        downloads = os.path.join(home, "Downloads")
        os.makedirs(downloads)
        for number in range(MAX_NAME_NUMBER + 1):
            open(os.path.join(downloads, "x.bin" if number == 0 else f"x ({number}).bin"),
                 "wb").close()

    # what the folder is made, how many downloads of the name, a download kept, the line
    for prepare, name, count, kept, line in (
            (folder_is_a_file, NOTES, 2000, None,
             'vane: a download is cancelled: the download folder "{downloads}" cannot be made: '),
            (names_taken, "x.bin", 200, "other.bin",
             'vane: a finished download is removed: every name for "x.bin" in "{downloads}" is '
             'taken (reported once)\n')):
        with Session(config, "downloads-not-kept") as s:
            s.start_x()
            downloads = os.path.join(s.home, "Downloads")
            prepare(s.home)
            before = tree(s.home)
            _, attachment = payloads("top")
            server = s.serve(config["downloads_port"], {
                "/": page_route(),
                "/plan": plan_route({"role": "top",
                                     "attachments": ["/attachment"] if kept else [],
                                     "blobs": [{"name": name, "text": "a blob"}] * count}),
                "/attachment": attachment_route(attachment, kept),
            })
            client = s.launch(config["clients"]["downloads"])
            server.report("started", 60)
            window = s.main_window(client)
            wait_for(lambda: client.stderr().endswith("\n"), 60, "the line on standard error")
            added = []
            if kept:
                wait_for_downloads(downloads, [kept])
                check_equal(read(os.path.join(downloads, kept)), attachment, f"the bytes of {kept}")
                added.append(os.path.join("Downloads", kept))
            wait_for_quiet_stderr(client)
            check_equal(staging_folders(downloads), [], "staging folders")
            stderr = close_and_expect_clean_exit(s, client, window)
            line = line.format(downloads=downloads)
            check(stderr.startswith(line) and stderr.count("\n") == 1,
                  f"standard error is not one line beginning {line!r}: {stderr!r}")
            if prepare is folder_is_a_file:
                check_equal(read(downloads), blocker_bytes, "the bytes of ~/Downloads")
            check_home(s.home, before, added, "after the client ended")


def scenario_ways_out(config):
    """A download still running when the client ends leaves nothing in the download folder, its
    staging folder included, however the client ends: SIGTERM and SIGINT (status 0, nothing on
    standard error) and the display going away (status 101, one line). Closing the window is
    downloads-broken."""
    for way in ("SIGTERM", "SIGINT", "display lost"):
        with Session(config, "downloads-ways-out") as s:
            s.start_x()
            held = BrokenServer()
            s._stack.callback(held.stop)
            before = tree(s.home)
            server = s.serve(config["downloads_port"], {
                "/": page_route(),
                "/plan": plan_route({"role": "top",
                                     "attachments": [f"http://127.0.0.1:{held.port}/held"]}),
            })
            client = s.launch(config["clients"]["downloads"])
            server.report("started", 60)
            s.main_window(client)
            downloads = os.path.join(s.home, "Downloads")

            def writing():
                return any(os.path.getsize(os.path.join(downloads, staging, name)) > 0
                           for staging in staging_folders(downloads)
                           for name in os.listdir(os.path.join(downloads, staging)))
            wait_for(writing, 60, "the download to be written")
            if way == "display lost":
                s.xvfb.stop()
                expected = (101, f"vane: lost the connection to the display {s.display}\n")
            else:
                os.kill(client.pid, getattr(signal, way))
                expected = (0, "")
            status = client.wait(30, f"the client to end after {way}")
            check_equal((status, client.stderr()), expected, f"exit status and standard error "
                                                             f"after {way}")
            check(client.group_gone, f"processes of the client were left running after {way}")
            check_home(s.home, before, ["Downloads"], f"after {way}")


SCENARIOS = {
    "downloads-no-replace": scenario_no_replace,
    "downloads-configured-folder": scenario_configured_folder,
    "downloads-broken": scenario_broken_download,
    "downloads-not-kept": scenario_not_kept,
    "downloads-ways-out": scenario_ways_out,
    "downloads-reserve": scenario_reserve,
}


if __name__ == "__main__":
    main(SCENARIOS)

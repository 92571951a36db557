#!/usr/bin/env python3
"""What a bridge flood costs the client, side by side with the sized bridge floor (the web engine's
script message with reply, answering each message with a text as long as the client's refusal),
under one Xvfb, against a panel page served on 127.0.0.1.

The page posts keyed 1 MiB commands through window.__vaneBridge.invoke without awaiting them, for
--seconds, at --rate calls a second (the same flood for both programs; with 0, as fast as each
page can post, which makes the faster program's page post more); then it times one more call,
from the moment it stopped posting to that call's answer. For each program, fresh home and browsing profile each:
  peak RSS      VmHWM of the program's own process (the UI process) and of its web process
  RSS before    VmRSS of the UI process once the page has loaded, before the flood
  call after    from the end of the flood to the answer of the next call
  close         from the window manager's close (WM_DELETE_WINDOW) to the process's exit
  answers       how many of the flood's calls the page saw answered, with a text of the right length

Nothing is asserted about the figures; the exit status is not 0 only when a run could not be
measured at all."""

import contextlib
import json
import os
import threading
import time

import rig
from rig import CLOSE, PAGE_HEAD, kib_field, pids_below, ratio

PAGE = PAGE_HEAD + """const SECONDS = %(seconds)f;
const BURST = %(burst)d;
const RATE = %(rate)f;
const MiB = 1 << 20;
const tell = (kind, data) =>
  fetch("/report", {method: "POST", body: JSON.stringify({kind, ...data})});
window.addEventListener("load", async () => {
  const bridge = window.__vaneBridge;
  // One text of 1 MiB, sent again and again: the refusal carries it back each time.
  const command = "plugin:app|version:" + "x".repeat(MiB - 19);
  const refusalLength = "Command ".length + command.length + " not allowed by ACL".length;
  const counts = {sent: 0, answered: 0, exact: 0, other: 0};
  const count = (value) => {
    counts.answered++;
    if (typeof value === "string" && value.length === refusalLength) counts.exact++;
    else counts.other++;
  };
  await tell("ready", {});
  await fetch("/go", {cache: "no-store"});
  const started = performance.now();
  while (performance.now() - started < SECONDS * 1000) {
    for (let i = 0; i < BURST; i++) {
      counts.sent++;
      bridge.invoke(command, {}).then(count, count);
    }
    // Paced to RATE calls a second when one is given, else as fast as the page can post.
    const due = RATE > 0 ? started + counts.sent / RATE * 1000 - performance.now() : 0;
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, due)));
  }
  const ended = performance.now();
  const answeredAtEnd = counts.answered;
  tell("flooded", {...counts, floodMs: ended - started});
  let probe;
  try {
    probe = {resolved: await bridge.invoke("after_flood", {})};
  } catch (error) {
    probe = {rejected: String(error)};
  }
  const probeMs = performance.now() - ended;
  await tell("flood", {...counts, answeredAtEnd, probe, probeMs,
                       floodMs: ended - started, refusalLength});
});
</script>
</body>
</html>
"""

RUN_TIMEOUT = 120


def peaks(pid):
    """VmHWM of the process and of each web process below it, in KiB."""
    figures = {"ui_peak_rss": kib_field(f"/proc/{pid}/status", "VmHWM"), "web_peak_rss": 0}
    for each in pids_below(pid):
        with contextlib.suppress(OSError, LookupError):
            with open(f"/proc/{each}/comm") as f:
                name = f.read().strip()
            if name.startswith("WebKitWebProces"):  # the name, cut to 15 bytes
                figures["web_peak_rss"] = max(figures["web_peak_rss"],
                                              kib_field(f"/proc/{each}/status", "VmHWM"))
    return figures


class Flood(rig.Rig):
    def __init__(self, harness, args):
        super().__init__(harness, args, "quorvane-flood-")
        self.page = (PAGE % {"seconds": args.seconds, "burst": args.burst,
                                 "rate": args.rate}).encode()
        self.go = None
        self.probe = None

    def start(self):
        super().start({
            "/": lambda r: (200, [("Content-Type", "text/html; charset=utf-8"), CLOSE], self.page),
            "/go": self._go}, lock_timeout=600)
        self.probe = self.harness.XProbe(self.args.xprobe, self.xvfb.display)

    def _go(self, request):
        if self.go is not None:
            self.go.wait(RUN_TIMEOUT)
        return 204, [CLOSE], b""

    def run(self, kind, binary):
        folder = os.path.join(self.root, kind)
        env = self.environment(folder)
        self.go = threading.Event()
        mark = len(self.server.reports)
        program = self.harness.Client([binary], env, folder, kind)
        try:
            self._report("ready", mark, program, RUN_TIMEOUT)
            window = self.harness.wait_for(self.probe.windows, 30, f"the {kind}'s window")[0]
            time.sleep(1)
            before = kib_field(f"/proc/{program.pid}/status", "VmRSS")
            self.go.set()
            flooded = self._report("flooded", mark, program, self.args.seconds + RUN_TIMEOUT)
            # A client that is far behind may not answer the next call for minutes: its time is
            # then reported as longer than the wait.
            flood = self._report("flood", mark, program, self.args.patience, missing_ok=True)
            if flood is None:
                flood = {**flooded, "answeredAtEnd": flooded["answered"], "probe": None,
                         "probeMs": None}
            figures = peaks(program.pid)
            figures["ui_rss_before"] = before
            figures["ui_rss_after"] = kib_field(f"/proc/{program.pid}/status", "VmRSS")
            closed = time.monotonic()
            self.probe.close(window)
            try:
                figures["status"] = program.wait(self.args.patience)
                figures["close_ms"] = (time.monotonic() - closed) * 1000
            except AssertionError:
                figures["status"] = figures["close_ms"] = None
            figures.update(flood)
            return figures
        finally:
            program.stop()

    def _report(self, kind, mark, program, timeout, missing_ok=False):
        report = self.report(kind, mark, program, timeout)
        if report is not None or (missing_ok and program.running()):
            return report
        raise RuntimeError(f"no report {kind!r} from the page "
                           f"(program {'running' if program.running() else 'ended'})\n"
                           f"{program.stderr()[-2000:]}")


def main():
    parser = rig.arguments(__doc__, "the sized bridge floor")
    parser.add_argument("--xprobe", required=True, help="the end-to-end tests' X helper")
    parser.add_argument("--seconds", type=float, default=20, help="length of the flood")
    parser.add_argument("--burst", type=int, default=1,
                        help="calls posted per turn of the page's event loop (default 1)")
    parser.add_argument("--rate", type=float, default=40,
                        help="calls posted per second, the same for both programs (default 40; "
                             "0: as fast as each page can post)")
    parser.add_argument("--patience", type=float, default=120,
                        help="seconds to wait for the call after the flood and for the exit")
    args, harness = rig.parse(parser, ("client", "floor", "xprobe"))

    results = {}
    with Flood(harness, args) as flood:
        flood.start()
        for kind, binary in (("client", args.client), ("floor", args.floor)):
            results[kind] = flood.run(kind, binary)
    host = rig.machine()
    print(f"machine: {host['nproc']} x {host['cpu']}, {host['ram_gib']} GiB RAM")
    pace = f"{args.rate:g} a second" if args.rate > 0 else "as fast as the page can post"
    print(f"flood: keyed 1 MiB commands, {args.burst} per turn of the page's event loop, "
          f"{pace}, not awaited, for {args.seconds:g} s")
    rows = [("calls sent", "sent", "{:.0f}"),
            ("answered by the end of the flood", "answeredAtEnd", "{:.0f}"),
            ("answered in all, with the right length", "exact", "{:.0f}"),
            ("VmRSS of the UI process before (MiB)", "ui_rss_before", "{:.1f}"),
            ("peak RSS of the UI process (MiB)", "ui_peak_rss", "{:.1f}"),
            ("peak RSS of the web process (MiB)", "web_peak_rss", "{:.1f}"),
            ("a call after the flood (ms)", "probeMs", "{:.0f}"),
            ("WM close to exit (ms)", "close_ms", "{:.0f}")]
    print(f"{'':42} {'client':>10} {'floor':>10} {'client/floor':>13}")
    for label, key, form in rows:
        c, f = results["client"][key], results["floor"][key]
        if c is None or f is None:
            shown = [f"> {args.patience * 1000:.0f}" if v is None else form.format(v)
                     for v in (c, f)]
            print(f"{label:42} {shown[0]:>10} {shown[1]:>10}")
            continue
        if key.endswith("rss") or key.endswith("before"):
            c, f = c / 1024, f / 1024
        print(f"{label:42} {form.format(c):>10} {form.format(f):>10} "
              f"{ratio(c, f):13.3f}")
    print(f"call after the flood: client {json.dumps(results['client']['probe'])[:120]}, "
          f"floor {json.dumps(results['floor']['probe'])[:60]}")
    print(f"exit status after the close: client {results['client']['status']}, "
          f"floor {results['floor']['status']}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"machine": host, "seconds": args.seconds, "burst": args.burst,
                       "rate": args.rate,
                       "results": results}, f, indent=2)
    return 0


if __name__ == "__main__":
    rig.run_main(main, "flood", (RuntimeError, AssertionError))

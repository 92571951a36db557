#!/usr/bin/env python3
"""What a bridge flood costs the client, side by side with the sized bridge floor (the web engine's
script message with reply, answering each message with a text as long as the client's refusal),
under one Xvfb, against a panel page served on 127.0.0.1.

The page posts keyed commands of one size (1 MiB, 1 KiB or both, --sizes) through
window.__vaneBridge.invoke without awaiting them, for --seconds, at --rate calls a second for
1 MiB and --kib-rate for 1 KiB (the same flood for both programs; with 0, as fast as each page
can post, which makes the faster program's page post more); then it times one more call, from
the moment it stopped posting to that call's answer. For each program, fresh home and browsing
profile each, in --rounds rounds, each size in turn; the first program of a round alternates
(the client in the first round, the floor in the second, and so on):
  CPU per call  user and system time of the UI process (/proc/<pid>/stat) from the start of the
                flood to the answer of the call after it, divided by the calls answered
  peak RSS      VmHWM of the program's own process (the UI process) and of its web process
  RSS before    VmRSS of the UI process once the page has loaded, before the flood
  call after    from the end of the flood to the answer of the next call
  close         from the window manager's close (WM_DELETE_WINDOW) to the process's exit
  answers       how many of the flood's calls the page saw answered, with a text of the right length
Each figure is the median over the rounds; a ratio is the median of the rounds' ratios.

Nothing is asserted about the figures; the exit status is not 0 only when a run could not be
measured at all."""

import contextlib
import json
import os
import threading
import time
from statistics import median

import rig
from rig import CLOSE, PAGE_HEAD, kib_field, pids_below, ratio

PAGE = PAGE_HEAD + """const SECONDS = %(seconds)f;
const BURST = %(burst)d;
const RATE = %(rate)f;
const SIZE = %(size)d;
const tell = (kind, data) =>
  fetch("/report", {method: "POST", body: JSON.stringify({kind, ...data})});
window.addEventListener("load", async () => {
  const bridge = window.__vaneBridge;
  // One text of SIZE bytes, sent again and again: the refusal carries it back each time.
  const command = "plugin:app|version:" + "x".repeat(SIZE - 19);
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
    // Paced to RATE calls a second when one is given: every call that is due by now (a timer
    // waits at least 4 ms once nested), else BURST calls a turn, as fast as the page can post.
    const due = RATE > 0 ? Math.floor((performance.now() - started) / 1000 * RATE) + 1 : 0;
    for (let i = 0; i < BURST || counts.sent < due; i++) {
      counts.sent++;
      bridge.invoke(command, {}).then(count, count);
    }
    const wait = RATE > 0 ? started + counts.sent / RATE * 1000 - performance.now() : 0;
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, wait)));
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
KiB, MiB = 1 << 10, 1 << 20
SIZES = {"kib": KiB, "mib": MiB}


def cpu_seconds(pid):
    """User and system time of the process so far (all its threads), in seconds."""
    fields = rig.stat_fields(pid)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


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
        self.page = b""
        self.go = None
        self.probe = None

    def start(self):
        super().start({
            "/": lambda r: (200, [("Content-Type", "text/html; charset=utf-8"), CLOSE],
                            self.page),
            "/go": self._go}, lock_timeout=600)
        self.probe = self.harness.XProbe(self.args.xprobe, self.xvfb.display)

    def _go(self, request):
        if self.go is not None:
            self.go.wait(RUN_TIMEOUT)
        return 204, [CLOSE], b""

    def run(self, kind, binary, size, rate, name):
        """One flood of calls of `size` bytes at `rate` a second, with a fresh home in the
        folder `name`."""
        self.page = (PAGE % {"seconds": self.args.seconds, "burst": self.args.burst,
                             "rate": rate, "size": size}).encode()
        folder = os.path.join(self.root, name)
        env = self.environment(folder)
        self.go = threading.Event()
        mark = len(self.server.reports)
        program = self.harness.Client([binary], env, folder, kind)
        try:
            self._report("ready", mark, program, RUN_TIMEOUT)
            window = self.harness.wait_for(self.probe.windows, 30, f"the {kind}'s window")[0]
            time.sleep(1)
            before = kib_field(f"/proc/{program.pid}/status", "VmRSS")
            cpu_before = cpu_seconds(program.pid)
            self.go.set()
            flooded = self._report("flooded", mark, program, self.args.seconds + RUN_TIMEOUT)
            # A client that is far behind may not answer the next call for minutes: its time is
            # then reported as longer than the wait.
            flood = self._report("flood", mark, program, self.args.patience, missing_ok=True)
            if flood is None:
                flood = {**flooded, "answeredAtEnd": flooded["answered"], "probe": None,
                         "probeMs": None}
            cpu = cpu_seconds(program.pid) - cpu_before
            figures = peaks(program.pid)
            figures["ui_cpu_us"] = cpu * 1e6 / flood["answered"] if flood["answered"] else None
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
    parser.add_argument("--seconds", type=float, default=20, help="length of each flood")
    parser.add_argument("--sizes", default="kib,mib",
                        help="sizes of the commands, run in turn: kib, mib or both (default)")
    parser.add_argument("--rounds", type=int, default=1,
                        help="rounds of every size for both programs (default 1)")
    parser.add_argument("--burst", type=int, default=1,
                        help="calls posted per turn of the page's event loop (default 1)")
    parser.add_argument("--rate", type=float, default=40,
                        help="1 MiB calls posted per second, the same for both programs "
                             "(default 40; 0: as fast as each page can post)")
    parser.add_argument("--kib-rate", type=float, default=1000,
                        help="1 KiB calls posted per second (default 1000; 0: as fast as each "
                             "page can post)")
    parser.add_argument("--patience", type=float, default=120,
                        help="seconds to wait for the call after the flood and for the exit")
    args, harness = rig.parse(parser, ("client", "floor", "xprobe"))
    sizes = [name.strip() for name in args.sizes.split(",")]
    if not sizes or any(name not in SIZES for name in sizes) or args.rounds < 1:
        parser.error("--sizes takes kib, mib or kib,mib, and --rounds at least 1")
    rates = {"kib": args.kib_rate, "mib": args.rate}

    programs = (("client", args.client), ("floor", args.floor))
    runs = {name: [] for name in sizes}
    with Flood(harness, args) as flood:
        flood.start()
        for round_number in range(args.rounds):
            # The first program of a round alternates, so that neither always runs first.
            order = programs if round_number % 2 == 0 else programs[::-1]
            for name in sizes:
                figures = {}
                for kind, binary in order:
                    figures[kind] = flood.run(kind, binary, SIZES[name], rates[name],
                                              f"{kind}-{name}-{round_number}")
                runs[name].append(figures)
    host = rig.machine()
    print(f"machine: {host['nproc']} x {host['cpu']}, {host['ram_gib']} GiB RAM")
    for name in sizes:
        show(args, name, rates[name], runs[name])
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"machine": host, "seconds": args.seconds, "burst": args.burst,
                       "rates": rates, "rounds": args.rounds, "runs": runs}, f, indent=2)
    return 0


def show(args, name, rate, rounds):
    """The table of one size: medians over the rounds, and the median of the rounds' ratios."""
    pace = f"{rate:g} a second" if rate > 0 else "as fast as the page can post"
    size = "1 MiB" if name == "mib" else "1 KiB"
    print(f"\nflood: keyed {size} commands, {args.burst} per turn of the page's event loop, "
          f"{pace}, not awaited, for {args.seconds:g} s; {len(rounds)} round(s), median")
    rows = [("calls sent", "sent", "{:.0f}"),
            ("answered by the end of the flood", "answeredAtEnd", "{:.0f}"),
            ("answered in all, with the right length", "exact", "{:.0f}"),
            ("UI process CPU per call answered (us)", "ui_cpu_us", "{:.1f}"),
            ("VmRSS of the UI process before (MiB)", "ui_rss_before", "{:.1f}"),
            ("peak RSS of the UI process (MiB)", "ui_peak_rss", "{:.1f}"),
            ("peak RSS of the web process (MiB)", "web_peak_rss", "{:.1f}"),
            ("a call after the flood (ms)", "probeMs", "{:.0f}"),
            ("WM close to exit (ms)", "close_ms", "{:.0f}")]
    print(f"{'':42} {'client':>10} {'floor':>10} {'client/floor':>13}")
    for label, key, form in rows:
        scale = 1024 if key.endswith("rss") or key.endswith("before") else 1
        values = {kind: [run[kind][key] for run in rounds] for kind in ("client", "floor")}
        if any(v is None for v in values["client"] + values["floor"]):
            shown = [f"> {args.patience * 1000:.0f}" if None in v else form.format(median(v))
                     for v in (values["client"], values["floor"])]
            print(f"{label:42} {shown[0]:>10} {shown[1]:>10}")
            continue
        c, f = (median(values[kind]) / scale for kind in ("client", "floor"))
        ratios = median([ratio(run["client"][key], run["floor"][key]) for run in rounds])
        print(f"{label:42} {form.format(c):>10} {form.format(f):>10} {ratios:13.3f}")
    for kind in ("client", "floor"):
        print(f"call after the flood, {kind}: "
              f"{'; '.join(json.dumps(run[kind]['probe'])[:80] for run in rounds)}")
    print("exit status after the close: "
          + ", ".join(f"{kind} {[run[kind]['status'] for run in rounds]}"
                      for kind in ("client", "floor")))


if __name__ == "__main__":
    rig.run_main(main, "flood", (RuntimeError, AssertionError))

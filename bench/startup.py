#!/usr/bin/env python3
"""Start-up, memory and bridge figures of the client, side by side with the floor (the web engine
alone), under one Xvfb, against a panel page served on 127.0.0.1.

Client, floor and (with --floor-bridge) bridge-floor runs alternate, each with a fresh home and
browsing profile. For each run, from the moment the process is started:
  first request  the first request for "/" with "desktop=1"
  load beacon    the request for "/loaded" that the page's load handler makes
and, while the beacon is answered (the page waits for the answer before it does anything else):
  peak RSS       VmHWM of the program's own process
  tree RSS, PSS  the sum over the process and every process below it (the engine's), from
                 /proc/<pid>/status and /proc/<pid>/smaps_rollup
  private        the same sum of the anonymous memory (Anonymous in smaps_rollup): unlike PSS,
                 it does not depend on how many other processes on the machine map the same
                 libraries
After the beacon a page with window.__vaneBridge (the client's, the bridge floor's) goes on to the
same page served cross-origin isolated (where performance.now() counts in steps of 20 us, not
1 ms), lets the engine's own work after the load settle for a second, then times sequential
invoke calls and posts their p50 and p99 to /report. The bridge
floor answers each message at once without reading it: the engine's own round trip.

Within each round the programs run in a shuffled order, from a seed that is printed (--seed
repeats it): the measured rounds take every order once in each block of rounds (six with the
three programs), each block shuffled, so that over whole blocks each program runs in each place
of a round, and right after each other one, equally often.

Prints the medians and the client's ratios to the floor and to the bridge floor (the median of the
per-round ratios, and the ratio of the medians). The bridge floor also has a user script and a
script message handler, the work that any client with such a bridge does. Nothing is asserted
about the figures; the exit status is not 0 only when a run could not be measured at all."""

import contextlib
import itertools
import json
import os
import random
import statistics
import threading
import time
import urllib.parse

import rig
from rig import CLOSE, PAGE_HEAD, kib_field, kib_fields, pids_below, ratio

PAGE = PAGE_HEAD + """const CALLS = %(calls)d;
const SETTLE_MS = %(settle)d;
async function timeBridge(bridge) {
  const times = [];
  let answer = null;
  for (let i = 0; i < CALLS; i++) {
    const start = performance.now();
    try {
      answer = {resolved: await bridge.invoke("plugin:app|version", {})};
    } catch (error) {
      answer = {rejected: String(error)};
    }
    times.push(performance.now() - start);
  }
  const slowest = times.map((t, i) => [t, i]).sort((x, y) => y[0] - x[0]).slice(0, 10);
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.ceil(q * times.length) - 1)];
  const total = times.reduce((sum, t) => sum + t, 0);
  return {kind: "bridge", calls: CALLS, settle: SETTLE_MS, p50: at(0.5), p99: at(0.99), max: times[times.length - 1],
          mean: total / CALLS, slowest, answer, resolution: clockResolution(),
          isolated: self.crossOriginIsolated};
}
// The smallest step of performance.now(): 1 ms in a page that is not cross-origin isolated.
function clockResolution() {
  let smallest = Infinity;
  for (let steps = 0, last = performance.now(); steps < 20;) {
    const now = performance.now();
    if (now !== last) {
      smallest = Math.min(smallest, now - last);
      last = now;
      steps++;
    }
  }
  return smallest;
}
// The panel page reports its load and, in the client, goes on to the same page served cross-origin
// isolated, which times the bridge.
window.addEventListener("load", async () => {
  const bridge = window.__vaneBridge;
  if (!self.crossOriginIsolated) {
    await fetch("/loaded", {cache: "no-store"});
    if (bridge) location.replace("/bridge");
    return;
  }
  // The engine's own work after a load (layout, first paints, collection) is let settle first.
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  const report = bridge && typeof bridge.invoke === "function"
      ? await timeBridge(bridge) : {kind: "bridge", absent: true};
  // A busy machine may cut the connection; the report is tried again rather than lost.
  for (let attempt = 0; attempt < 5; attempt++) {
    try {
      await fetch("/report", {method: "POST", body: JSON.stringify(report)});
      return;
    } catch (error) {
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  }
});
</script>
</body>
</html>
"""

RUN_TIMEOUT = 60
# A cross-origin isolated page gets performance.now() in steps of tens of microseconds, not of a
# millisecond.
ISOLATED = [("Cross-Origin-Opener-Policy", "same-origin"),
            ("Cross-Origin-Embedder-Policy", "require-corp")]


def memory_of(pid):
    """Peak RSS of `pid` and the RSS, PSS and anonymous memory of it with every process below
    it, in KiB."""
    tree_rss = tree_pss = tree_anon = 0
    names = []
    for each in pids_below(pid):
        with contextlib.suppress(OSError, LookupError):
            rss = kib_field(f"/proc/{each}/status", "VmRSS")
            pss, anon = kib_fields(f"/proc/{each}/smaps_rollup", ("Pss", "Anonymous"))
            with open(f"/proc/{each}/comm") as f:
                names.append(f.read().strip())
            tree_rss += rss
            tree_pss += pss
            tree_anon += anon
    return {"peak_rss": kib_field(f"/proc/{pid}/status", "VmHWM"), "tree_rss": tree_rss,
            "tree_pss": tree_pss, "tree_anon": tree_anon, "processes": sorted(names)}


class Run:
    """What the server saw of one program's run."""

    def __init__(self, kind, index):
        self.kind = kind
        self.index = index
        self.pid = None
        self.started = None
        self.first_request = None
        self.load_beacon = None
        self.memory = None
        self.memory_error = None
        self.bridge = None
        self.bridge_page_requests = 0
        self.loaded = threading.Event()

    def figures(self):
        return {"first_request_ms": (self.first_request - self.started) * 1000,
                "load_beacon_ms": (self.load_beacon - self.started) * 1000,
                **{k: v for k, v in self.memory.items() if k != "processes"}}


class Bench(rig.Rig):
    def __init__(self, harness, args):
        super().__init__(harness, args, "quorvane-bench-")
        self.lock = threading.Lock()
        self.current = None
        self.page = (PAGE % {"calls": args.bridge_calls, "settle": args.bridge_settle}).encode()

    # Server side: the routes note the time of arrival before they answer.

    def _panel(self, request):
        now = time.monotonic()
        with self.lock:
            run = self.current
            if (run is not None and run.first_request is None and
                    urllib.parse.parse_qs(request.query).get("desktop") == ["1"]):
                run.first_request = now
        return 200, [("Content-Type", "text/html; charset=utf-8"), CLOSE], self.page

    def _bridge(self, request):
        with self.lock:
            if self.current is not None:
                self.current.bridge_page_requests += 1
        return 200, [("Content-Type", "text/html; charset=utf-8"), *ISOLATED, CLOSE], self.page

    def _loaded(self, request):
        now = time.monotonic()
        with self.lock:
            run = self.current
        if run is not None and run.load_beacon is None:
            run.load_beacon = now
            try:
                run.memory = memory_of(run.pid)
            except (OSError, LookupError) as error:
                run.memory_error = str(error)
            run.loaded.set()
        return 204, [CLOSE], b""

    def start(self):
        # A run ends by ending its processes, which may cut an answer short: the harness's
        # server takes that for no fault.
        super().start({"/": self._panel, "/loaded": self._loaded, "/bridge": self._bridge},
                      lock_timeout=240)

    def run(self, kind, index):
        """One run of the client or the floor, each with a fresh home and browsing profile."""
        binary = {"client": self.args.client, "floor": self.args.floor,
                  "floor-bridge": self.args.floor_bridge}[kind]
        folder = os.path.join(self.root, f"{kind}{index}")
        env = self.environment(folder)
        run = Run(kind, index)
        mark = len(self.server.reports)
        with self.lock:
            self.current = run
        run.started = time.monotonic()
        program = self.harness.Client([binary], env, folder, kind)
        run.pid = program.pid
        try:
            if not run.loaded.wait(RUN_TIMEOUT):
                raise RuntimeError(f"{kind} run {index}: no load beacon after {RUN_TIMEOUT} s "
                                   f"(first request {'seen' if run.first_request else 'not seen'})"
                                   f"\n{program.stderr()}")
            if run.memory is None:
                raise RuntimeError(f"{kind} run {index}: memory unreadable: {run.memory_error}")
            if run.first_request is None:
                raise RuntimeError(f"{kind} run {index}: no request for / with desktop=1")
            run.bridge = self._bridge_report(run, mark, program) if kind != "floor" else None
        finally:
            with self.lock:
                self.current = None
            program.stop()
        return run

    def _bridge_report(self, run, mark, program):
        report = self.report("bridge", mark, program, RUN_TIMEOUT)
        if report is not None:
            return report
        raise RuntimeError(f"{run.kind} run {run.index}: no bridge report was posted "
                           f"(the isolated page was requested {run.bridge_page_requests} times; "
                           f"program {'running' if program.running() else 'ended'})"
                           f"\n{program.stderr()}")


BRIDGE_KEYS = ("p50", "p99", "max", "mean")


def orders(kinds, rng):
    """The orders of `kinds` for successive rounds: every order once in each block, shuffled."""
    while True:
        block = list(itertools.permutations(kinds))
        rng.shuffle(block)
        yield from block


FLOORS = {"floor": "floor", "floor-bridge": "bridge floor"}


def compare(client, floors):
    """Medians of the client's figures and of each floor's (lists paired by round), and the
    client's ratio to each floor: the median of the per-round ratios, and the ratio of the
    medians."""
    summary = {"client": statistics.median(client)}
    for kind, floor in floors.items():
        summary[kind] = statistics.median(floor)
        summary["client/" + kind] = {
            "paired": statistics.median(ratio(c, f) for c, f in zip(client, floor)),
            "of_medians": ratio(summary["client"], summary[kind])}
    return summary


def summarise(rounds):
    """Medians per program and the client's ratios to the floors; the bridge against the bridge
    floor."""
    def figures(kind, key):
        return [r[kind].figures()[key] for r in rounds]

    floors = [kind for kind in FLOORS if kind in rounds[0]]
    summary = {}
    for key in ("first_request_ms", "load_beacon_ms", "peak_rss", "tree_rss", "tree_pss",
                "tree_anon"):
        summary[key] = compare(figures("client", key),
                               {kind: figures(kind, key) for kind in floors})
    bridged = [r for r in rounds if not r["client"].bridge.get("absent")]
    summary["bridge"] = None
    if bridged:
        with_floor = "floor-bridge" in floors
        bridge = {key: compare([r["client"].bridge[key] for r in bridged],
                               {"floor-bridge": [r["floor-bridge"].bridge[key] for r in bridged]}
                               if with_floor else {})
                  for key in BRIDGE_KEYS}
        last = bridged[-1]["client"].bridge
        bridge.update(calls=last["calls"], settle=last["settle"], answer=last["answer"],
                      resolution=last["resolution"], isolated=last["isolated"])
        summary["bridge"] = bridge
    return summary


def report(summary, runs, host, seed):
    print(f"machine: {host['nproc']} x {host['cpu']}, {host['ram_gib']} GiB RAM, "
          f"Linux {host['kernel']}")
    floors = [kind for kind in FLOORS if kind in summary["first_request_ms"]]
    names = ["client"] + [FLOORS[k] for k in floors]
    print(f"paired runs: {runs} ({', '.join(names[:-1])} and {names[-1]} in a shuffled order "
          f"within each round, seed {seed}; one Xvfb)")
    rows = [("first request for / (ms)", "first_request_ms", "{:.1f}"),
            ("load beacon /loaded (ms)", "load_beacon_ms", "{:.1f}"),
            ("peak RSS of the process (KiB)", "peak_rss", "{:.0f}"),
            ("RSS with engine processes (KiB)", "tree_rss", "{:.0f}"),
            ("PSS with engine processes (KiB)", "tree_pss", "{:.0f}"),
            ("private (anonymous) with engine (KiB)", "tree_anon", "{:.0f}")]
    print(f"{'':38} {'':>10}" + "".join(f" {'':>12}" for _ in floors) +
          "".join(f"  {'client/' + FLOORS[k]:>17}" for k in floors))
    print(f"{'median':38} {'client':>10}" + "".join(f" {FLOORS[k]:>12}" for k in floors) +
          f"  {'paired':>8} {'of med.':>8}" * len(floors))
    for label, key, form in rows:
        s = summary[key]
        print(f"{label:38} {form.format(s['client']):>10}" +
              "".join(f" {form.format(s[k]):>12}" for k in floors) +
              "".join(f"  {s['client/' + k]['paired']:8.3f} {s['client/' + k]['of_medians']:8.3f}"
                      for k in floors))
    bridge = summary["bridge"]
    if bridge is None:
        print("bridge round trip: the client's page found no window.__vaneBridge")
        return
    print(f"bridge round trip, {bridge['calls']} sequential invoke calls per run from "
          f"{bridge['settle']} ms after the load (ms; bridge floor: the engine's script message "
          f"with reply, answered at once)")
    for key in BRIDGE_KEYS:
        b = bridge[key]
        line = f"  {key:4} {b['client']:8.3f}"
        if "floor-bridge" in b:
            ratios = b["client/floor-bridge"]
            line += (f"   bridge floor {b['floor-bridge']:8.3f}   paired {ratios['paired']:6.2f}"
                     f"   of med. {ratios['of_medians']:6.2f}")
        print(line)
    print(f"bridge answer: {json.dumps(bridge['answer'])}; performance.now() resolution "
          f"{bridge['resolution']:.3f} ms (cross-origin isolated: {bridge['isolated']})")


def main():
    parser = rig.arguments(__doc__, "the floor program")
    parser.add_argument("--floor-bridge",
                        help="the floor program with a bare bridge, for the round trip's floor")
    parser.add_argument("--runs", type=int, default=10, help="paired runs (default 10)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="paired runs before the measured ones, not counted (default 1)")
    parser.add_argument("--bridge-calls", type=int, default=1000)
    parser.add_argument("--bridge-settle", type=int, default=1000,
                        help="milliseconds between the load and the first timed call")
    parser.add_argument("--seed", type=int,
                        help="seed of the programs' order within each round (default: a new one, "
                             "printed)")
    args, harness = rig.parse(parser, ("client", "floor", "floor_bridge"))

    kinds = ["client", "floor"] + (["floor-bridge"] if args.floor_bridge else [])
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 32)
    rng = random.Random(seed)
    measured_orders = orders(kinds, rng)
    print(f"order of the programs within each round: shuffled, seed {seed}", flush=True)
    rounds = []
    with Bench(harness, args) as bench:
        bench.start()
        for index in range(args.warmup + args.runs):
            order = (next(measured_orders) if index >= args.warmup else
                     rng.sample(kinds, len(kinds)))
            # The runs in the order they ran, which the lines below show.
            runs = {kind: bench.run(kind, index) for kind in order}
            tag = "" if index >= args.warmup else " (warm-up)"
            for run in runs.values():
                f = run.figures()
                line = (f"{run.kind:12} {index:2}{tag}: first request "
                        f"{f['first_request_ms']:6.1f} ms  load {f['load_beacon_ms']:6.1f} ms  "
                        f"peak RSS {f['peak_rss']} KiB  tree RSS {f['tree_rss']} KiB  "
                        f"PSS {f['tree_pss']} KiB  private {f['tree_anon']} KiB  "
                        f"[{' '.join(run.memory['processes'])}]")
                if run.bridge and not run.bridge.get("absent"):
                    line += f"  bridge p50 {run.bridge['p50']:.3f} p99 {run.bridge['p99']:.3f} ms"
                print(line, flush=True)
            if index >= args.warmup:
                rounds.append(runs)
    summary = summarise(rounds)
    host = rig.machine()
    print()
    report(summary, len(rounds), host, seed)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"machine": host, "runs": len(rounds), "order_seed": seed,
                       "summary": summary,
                       "runs_measured": [{"order": list(runs),
                                          **{k: {"figures": r.figures(), "bridge": r.bridge}
                                             for k, r in runs.items()}} for runs in rounds]},
                      f, indent=2)
    return 0


if __name__ == "__main__":
    rig.run_main(main, "startup")

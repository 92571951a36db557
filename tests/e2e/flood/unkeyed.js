// Posts messages without the run's key straight to the shell's message handler, as fast as the
// page can, and reports to the test server that served it (POST /report) how many it posted.
// Loaded by the panel page (top frame) and by a page of another origin in an iframe;
// `window.floodRole` says which. The number of messages is the answer of GET /go.
"use strict";

(() => {
  const role = window.floodRole;
  const tell = (kind, data) =>
    fetch("/report", { method: "POST", body: JSON.stringify({ kind, role, ...data }) });
  const handler = window.webkit && window.webkit.messageHandlers &&
                  window.webkit.messageHandlers.vane;
  // Each is dropped for a reason of its own: a wrong key, no key, not an object.
  const shapes = [
    { command: "plugin:window|close", args: {}, key: "wrong" },
    { command: "greet", args: {} },
    "greet",
  ];

  // Settles within `ms` or counts as unanswered; never throws.
  const settle = (promise, ms) => new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ state: "pending" }), ms);
    Promise.resolve(promise).then(
      (value) => { clearTimeout(timer); resolve({ state: "fulfilled", value }); },
      (value) => { clearTimeout(timer); resolve({ state: "rejected", value }); });
  });

  const flood = async (count) => {
    const started = performance.now();
    let posted = 0;
    let threw = 0;
    for (let i = 0; i < count; i++) {
      try {
        handler.postMessage(shapes[i % shapes.length]);
        posted++;
      } catch (e) {
        threw++;
      }
    }
    return { posted, threw, postSeconds: (performance.now() - started) / 1000 };
  };

  // One keyed call, to show that the bridge still answers.
  const probe = async () => {
    const outcome = await settle(window.__vaneBridge.invoke("after_flood", {}), 30000);
    return { outcome, exact: outcome.state === "rejected" &&
             outcome.value === "Command after_flood not allowed by ACL" };
  };

  window.addEventListener("load", async () => {
    try {
      await tell("ready", { handler: !!handler, bridge: typeof window.__vaneBridge });
      const count = Number(await (await fetch("/go")).text());
      await tell("flood", await flood(count));
      if (role === "top") {
        await fetch("/go-probe");
        await tell("probe", await probe());
      }
    } catch (e) {
      await tell("flood", { error: String((e && e.stack) || e) });
    }
  });
})();

// The test page's side of the end-to-end tests. It runs the cases that the test server lists
// at <server>/cases (bridge calls, direct messages to the message handler, fetches, and at most
// one navigation, which runs last), watches presses and clicks, and posts what happened to
// <server>/report.
// window.E2E_SERVER is "" on a page that the test server serves itself.
"use strict";
(() => {
  const server = window.E2E_SERVER || "";
  const report = (kind, data) =>
    fetch(server + "/report", { method: "POST", body: JSON.stringify({ kind, ...data }) });

  const webkit = window.webkit;
  const handler = webkit && webkit.messageHandlers && webkit.messageHandlers.vane;

  const describe = (value) => {
    if (value === undefined) return { type: "undefined" };
    if (typeof value === "string") return { type: "string", value };
    let text;
    try {
      text = JSON.stringify(value);
    } catch (error) {
      text = undefined;
    }
    return { type: typeof value, value: (text === undefined ? String(value) : text).slice(0, 500) };
  };

  const settle = (promise, ms) =>
    new Promise((resolve) => {
      const timer = setTimeout(() => resolve({ state: "pending" }), ms);
      Promise.resolve(promise).then(
        (value) => { clearTimeout(timer); resolve({ state: "resolved", ...describe(value) }); },
        (error) => { clearTimeout(timer); resolve({ state: "rejected", ...describe(error) }); });
    });

  // Calls that cannot be written as JSON: a command that is not a text, arguments that the
  // engine cannot send.
  const oddCalls = {
    "number command": () => window.__vaneBridge.invoke(7, {}),
    "undefined command": () => window.__vaneBridge.invoke(),
    "String object command": () => window.__vaneBridge.invoke(new String("plugin:window|title"), {}),
    "function args": () => window.__vaneBridge.invoke("greet", () => 1),
    "symbol args": () => window.__vaneBridge.invoke("greet", Symbol("s")),
    "args holding a function": () => window.__vaneBridge.invoke("greet", { a: [1, () => 1] }),
  };

  const runCase = async (c) => {
    try {
      if (c.via === "bridge") return await settle(window.__vaneBridge.invoke(c.command, c.args), c.wait);
      if (c.via === "odd") return await settle(oddCalls[c.call](), c.wait);
      if (c.via === "message") return await settle(handler.postMessage(c.message), c.wait);
      if (c.via === "fetch") {
        const response = await fetch(c.url, c.mode ? { mode: c.mode } : {});
        return { state: "fetched", status: response.status, type: response.type,
                 text: (await response.text()).slice(0, 500) };
      }
      return { state: "unknown case" };
    } catch (error) {
      return { state: "threw", ...describe(String(error)) };
    }
  };

  // Presses and clicks anywhere (a drag ends wherever the pointer is), and whether they
  // began in the drag region; reported later, so that the shell's own listeners have run too.
  let inputs = 0;
  for (const type of ["mousedown", "mouseup", "dblclick"]) {
    window.addEventListener(type, (event) => {
      const number = ++inputs;
      const inRegion = event.target instanceof Element &&
        event.target.closest("[data-vane-drag-region]") !== null;
      setTimeout(() => report("input", { type, number, inRegion }), 200);
    }, true);
  }

  const start = async () => {
    const bridge = window.__vaneBridge;
    await report("ready", {
      href: location.href,
      bridge: typeof bridge,
      invoke: bridge ? typeof bridge.invoke : "undefined",
      frozen: bridge ? Object.isFrozen(bridge) : false,
      enumerable: Object.keys(window).includes("__vaneBridge"),
      handler: Boolean(handler),
    });
    const cases = await (await fetch(server + "/cases")).json();
    if (!cases.length) return;
    // A navigation ends the page, so it comes last, once the other cases are reported.
    const navigation = cases.find((c) => c.via === "navigate");
    const results = {};
    await Promise.all(cases.filter((c) => c !== navigation)
      .map(async (c) => { results[c.name] = await runCase(c); }));
    await report("results", { results });
    if (navigation) location.href = navigation.url;
  };
  start().catch((error) => report("error", { value: String(error) }));
})();

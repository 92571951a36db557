// The test page's side of the end-to-end tests. It runs the cases that the test server lists
// at <server>/cases (bridge calls, direct messages to the message handler, fetches on the page's
// own origin), watches the drag region, and posts what happened to <server>/report.
// window.E2E_SERVER is "" on a page that the test server serves itself.
"use strict";
(() => {
  const server = window.E2E_SERVER || "";
  const report = (kind, data) =>
    fetch(server + "/report", { method: "POST", body: JSON.stringify({ kind, ...data }) });

  const webkit = window.webkit;
  const handler = webkit && webkit.messageHandlers && webkit.messageHandlers.vane;
  // Every message that passes through the page's own handle of the message handler.
  const sent = [];
  if (handler) {
    const post = handler.postMessage;
    try {
      handler.postMessage = function (message) {
        sent.push(message);
        return post.call(this, message);
      };
    } catch (error) {
      // A handle that cannot be wrapped only means that nothing is seen here.
    }
  }
  const sentCommands = () =>
    sent.filter((m) => m && typeof m === "object").map((m) => String(m.command));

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

  const runCase = async (c) => {
    try {
      if (c.via === "bridge") return await settle(window.__vaneBridge.invoke(c.command, c.args), c.wait);
      if (c.via === "message") return await settle(handler.postMessage(c.message), c.wait);
      if (c.via === "fetch") {
        const response = await fetch(c.url);
        return { state: "fetched", status: response.status, text: (await response.text()).slice(0, 500) };
      }
      return { state: "unknown case" };
    } catch (error) {
      return { state: "threw", ...describe(String(error)) };
    }
  };

  const region = document.querySelector("[data-vane-drag-region]");
  let inputs = 0;
  for (const type of ["mousedown", "mouseup", "dblclick"]) {
    region.addEventListener(type, () => {
      const number = ++inputs;
      // Later, so that the shell's own listeners have run too.
      setTimeout(() => report("input", { type, number, commands: sentCommands() }), 200);
    });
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
    const results = {};
    await Promise.all(cases.map(async (c) => { results[c.name] = await runCase(c); }));
    const keys = [...new Set(sent.filter((m) => m && typeof m === "object" && typeof m.key === "string")
      .map((m) => m.key))];
    await report("results", { results, keys });
  };
  start().catch((error) => report("error", { value: String(error) }));
})();

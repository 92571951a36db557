// A hostile page: floods the shell's command bridge with messages of bad shapes and reports what
// came back to the test server that served it (POST /report). Loaded by the panel page (top frame)
// and by a page of another origin in an iframe; `window.floodRole` says which.
"use strict";

(() => {
  const role = window.floodRole;
  const refusal = (c) => "Command " + c + " not allowed by ACL";
  const MiB = 1 << 20;

  // Deterministic pseudo-random numbers, so that a failure can be replayed.
  let seed = role === "top" ? 0x9e3779b9 : 0x85ebca6b;
  const rand = () => {
    seed ^= seed << 13; seed >>>= 0;
    seed ^= seed >>> 17;
    seed ^= seed << 5; seed >>>= 0;
    return seed / 4294967296;
  };
  const pick = (list) => list[Math.floor(rand() * list.length)];

  const report = {
    role,
    origin: location.origin,
    bridgePresent: typeof window.__vaneBridge === "object" && window.__vaneBridge !== null &&
                   typeof window.__vaneBridge.invoke === "function",
    handlerPresent: !!(window.webkit && window.webkit.messageHandlers &&
                       window.webkit.messageHandlers.vane),
    tried: 0,            // messages handed to the bridge or the handler
    notSent: 0,          // of those, how many the page's own serialisation refused
    keyed: 0,            // string commands sent through window.__vaneBridge.invoke
    keyedRefused: 0,     // ... answered with exactly the refusal text for that command
    keyedWrong: [],      // ... answered otherwise (first few, described)
    keyedWrongCount: 0,
    keyedUnanswered: 0,  // ... still pending when the flood ended
    lossy: 0,            // commands with lone surrogates (they cannot travel as UTF-8)
    lossyAnswers: {},
    beyondEngine: {},    // keyed calls with arguments nested deeper than the engine carries
    allowed: 0,          // calls that succeeded: must stay 0
    allowedWhat: [],
    oddAnswers: {},      // answers to calls whose command is not a string
    answers: {},         // answer kinds of every other message
    capturedKey: null,   // the key, when the page can see what the bridge posts
    longest: 0,          // length of the longest command sent, in UTF-16 units
    nulCommands: 0,
    unicodeCommands: 0,
    seconds: 0,
  };

  const describe = (v) => {
    if (typeof v === "string") {
      const shown = v.length > 80 ? v.slice(0, 80) + "...(" + v.length + ")" : v;
      return JSON.stringify(shown);
    }
    try { return String(JSON.stringify(v)).slice(0, 120); } catch (e) { return String(v); }
  };
  const tally = (map, key) => { map[key] = (map[key] || 0) + 1; };
  const kindOf = (outcome) => {
    if (outcome.state === "fulfilled") return "fulfilled";
    if (outcome.state === "pending") return "no answer";
    const r = outcome.value;
    if (typeof r !== "string") return "rejected with a " + typeof r;
    if (r.startsWith("Command ") && r.endsWith(" not allowed by ACL")) return "refusal text";
    if (r.startsWith("Command ") && r.endsWith(" not found")) return "not-found text";
    return "rejected: " + describe(r).slice(0, 60);
  };

  // Settles within `ms` or counts as unanswered; never throws.
  const settle = (promise, ms) => new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ state: "pending" }), ms);
    Promise.resolve(promise).then(
      (value) => { clearTimeout(timer); resolve({ state: "fulfilled", value }); },
      (value) => { clearTimeout(timer); resolve({ state: "rejected", value }); });
  });

  // --- what the page can see of the key ---------------------------------------------------
  // A page may wrap the handler's postMessage and read the message that the bridge builds.
  const handler = report.handlerPresent ? window.webkit.messageHandlers.vane : null;
  const post = handler ? handler.postMessage.bind(handler) : null;
  const captureKey = async () => {
    if (!handler || !report.bridgePresent) return;
    try {
      handler.postMessage = (message) => {
        if (message && typeof message === "object" && typeof message.key === "string") {
          report.capturedKey = message.key;
        }
        return post(message);
      };
      await settle(window.__vaneBridge.invoke("capture_key", {}), 3000);
    } catch (e) {
      report.captureError = String(e);
    } finally {
      try { handler.postMessage = post; delete handler.postMessage; } catch (e) { /* kept */ }
    }
  };

  // --- commands -----------------------------------------------------------------------------
  const fixed = [
    "", " ", "  ", "plugin:", "plugin:|", "plugin:window", "plugin:window|",
    "plugin:window|internal_toggle_maximize", "plugin:window|title", "plugin:window|close",
    "plugin:window|set_title", "plugin:webview|print", "plugin:app|version",
    "plugin:nosuch|nosuch", "plugin:window|nosuch", "plugin:path|resolve_directory",
    "PLUGIN:window|close", "plugin:__vane_channel__|fetch ", " plugin:__vane_channel__|fetch",
    "plugin:__vane_channel__|fetchx", "plugin:__vane_channel__", "plugin:__VANE_CHANNEL__|fetch",
    "|", "||", ":", "plugin::|", "greet", "set_title", "Command", "not allowed by ACL",
    "a\u0000b", "\u0000", "\u0000plugin:window|close", "plugin:window|close\u0000",
    "plugin:window\u0000|close", "\u0000".repeat(64),
    "çãõ ação", "日本語のコマンド", "😀", "👨‍👩‍👧‍👦", "\u200b", "\ufeff", "\u202e", "\uffff",
    "\u{10ffff}", "a\nb", "\r\n", "\t", "\u001b[31mred", "%00", "%s%n%x", "\\", "\"", "'",
    "<script>alert(1)</script>", "${x}", "{{x}}", "../../../etc/passwd", "key", "__proto__",
    "constructor", "toString", "null", "undefined", "0", "-1", "NaN", "true",
  ];
  const alphabet = [
    ..."abcdefghijklmnopqrstuvwxyz_|:-./ ", "\u0000", "\u0001", "\u007f", "\u0080", "é", "ß",
    "€", "\u0300", "\u2028", "中", "\ud83d\ude00", "\u{1f9ea}", "\ufffd", "\"", "\\",
  ];
  const randomCommand = () => {
    const n = Math.floor(rand() * 48);
    let s = rand() < 0.3 ? "plugin:" : "";
    for (let i = 0; i < n; i++) s += pick(alphabet);
    return s;
  };
  const longCommands = () => [
    "x".repeat(1024), "plugin:window|" + "y".repeat(64 * 1024), "\u0000z".repeat(MiB / 2),
    "é".repeat(MiB), "c".repeat(8 * MiB), "plugin:" + "d".repeat(8 * MiB - 7),
  ];
  // Lone surrogates have no UTF-8 form; what comes back is measured, not asserted.
  const lossyCommands = ["\ud800", "a\udfffb", "plugin:window|\ud83d", "\udc00\ud800"];

  // --- arguments ----------------------------------------------------------------------------
  const nestedArray = (depth) => { let v = []; for (let i = 0; i < depth; i++) v = [v]; return v; };
  const nestedObject = (depth) => { let v = {}; for (let i = 0; i < depth; i++) v = { a: v }; return v; };
  const wideObject = () => { const o = {}; for (let i = 0; i < 10000; i++) o["k" + i] = i; return o; };
  const argShapes = [
    () => undefined, () => null, () => ({}), () => [], () => 0, () => -0, () => 1e308,
    () => NaN, () => Infinity, () => "text", () => true, () => ({ key: "x", command: "y" }),
    () => ({ __proto__: { polluted: true } }), () => JSON.parse('{"__proto__": {"x": 1}}'),
    () => nestedArray(64), () => nestedObject(64), () => [1, "a", null, { b: [2] }],
    () => new Date(0), () => new Uint8Array([1, 2, 3]), () => new Map([[1, 2]]),
    () => "\u0000".repeat(1000), () => ({ "\u0000": "\ud800" }),
  ];
  const deepArgs = () => [
    ["arrays nested 1000 deep", nestedArray(1000)], ["objects nested 1000 deep", nestedObject(1000)],
    ["arrays nested 10000 deep", nestedArray(10000)], ["objects nested 10000 deep", nestedObject(10000)],
    ["an object of 10000 members", wideObject()], ["a text of 4 MiB", "a".repeat(4 * MiB)],
  ];
  // Deeper than the web engine carries a message to the shell at all: its call stays pending,
  // with no line on the shell's standard error. Measured, not asserted.
  const beyondEngine = () => [
    ["arrays nested 100000 deep", nestedArray(100000)],
    ["objects nested 100000 deep", nestedObject(100000)],
  ];

  // --- keyed calls through window.__vaneBridge.invoke ---------------------------------------
  const keyedCall = async (command, args, what) => {
    report.tried++;
    report.keyed++;
    report.longest = Math.max(report.longest, command.length);
    if (command.includes("\u0000")) report.nulCommands++;
    if (/[^\u0000-\u007f]/.test(command)) report.unicodeCommands++;
    let promise;
    try {
      promise = window.__vaneBridge.invoke(command, args);
    } catch (e) {
      report.notSent++;
      report.keyed--;
      return;
    }
    const outcome = await settle(promise, 3000);
    if (outcome.state === "fulfilled") {
      report.allowed++;
      if (report.allowedWhat.length < 10) report.allowedWhat.push(describe(command));
    }
    if (role !== "top") { tally(report.answers, "keyed: " + kindOf(outcome)); return; }
    if (outcome.state === "rejected" && outcome.value === refusal(command)) {
      report.keyedRefused++;
    } else {
      if (outcome.state === "pending") report.keyedUnanswered++;
      report.keyedWrongCount++;
      if (report.keyedWrong.length < 20) {
        report.keyedWrong.push({ command: describe(command), args: what || "",
                                 answer: kindOf(outcome), value: describe(outcome.value) });
      }
    }
  };

  // Non-string commands through the bridge: rejected at once by the bridge script, never sent.
  const oddCommands = [
    () => undefined, () => null, () => 0, () => 42, () => true, () => ({}), () => [],
    () => ["plugin:window|close"], () => ({ toString: () => "plugin:window|close" }),
    () => new String("plugin:window|close"), () => 1n, () => Symbol("s"), () => (() => 1),
  ];
  const oddCommandText = "invoke: the command must be a string";
  const oddCall = async (command) => {
    report.tried++;
    let promise;
    try { promise = window.__vaneBridge.invoke(command, {}); } catch (e) {
      report.notSent++;
      tally(report.answers, "odd command: throws in the page");
      return;
    }
    const outcome = await settle(promise, 5000);
    if (outcome.state === "fulfilled") {
      report.allowed++;
      if (report.allowedWhat.length < 10) report.allowedWhat.push("odd: " + describe(command));
    }
    tally(report.oddAnswers, outcome.state === "rejected" && outcome.value === oddCommandText
      ? "rejected: " + oddCommandText : kindOf(outcome) + " " + describe(outcome.value));
  };

  // --- direct posts to the message handler, around window.__vaneBridge ----------------------
  const hex64 = () => { let s = ""; for (let i = 0; i < 64; i++) s += "0123456789abcdef"[Math.floor(rand() * 16)]; return s; };
  const badKeys = [
    () => ({}), () => ({ key: "" }), () => ({ key: "wrong" }), () => ({ key: hex64() }),
    () => ({ key: hex64().toUpperCase() }), () => ({ key: 12345 }), () => ({ key: null }),
    () => ({ key: true }), () => ({ key: {} }), () => ({ key: [] }), () => ({ key: [hex64()] }),
    () => ({ key: "\u0000" }), () => ({ key: " " + (report.capturedKey || "") }),
    () => ({ key: (report.capturedKey || "").slice(0, -1) }),
    () => ({ key: (report.capturedKey || "") + "0" }),
  ];
  const badMessages = [
    () => "plugin:window|close", () => 42, () => null, () => undefined, () => true, () => [],
    () => ["plugin:window|close", {}, report.capturedKey], () => ({}),
    () => ({ args: {}, key: report.capturedKey }),
    () => ({ command: 7, args: {}, key: report.capturedKey }),
    () => ({ command: null, key: report.capturedKey }),
    () => ({ command: ["plugin:window|close"], key: report.capturedKey }),
    () => ({ command: { a: 1 }, key: report.capturedKey }),
    () => ({ command: "plugin:window|close", args: nestedArray(5000), key: report.capturedKey }),
    () => ({ command: "plugin:window|close", args: "not an object", key: report.capturedKey }),
    () => ({ command: "plugin:window|close", key: report.capturedKey, extra: "x".repeat(MiB) }),
  ];
  // Direct posts are all sent first and their answers collected afterwards: a dropped message
  // gets none, and waiting for each in turn would take minutes.
  const posted = [];
  const directPost = (message, keyed) => {
    report.tried++;
    let promise;
    try { promise = post(message); } catch (e) {
      report.notSent++;
      tally(report.answers, "direct: throws in the page");
      return;
    }
    const outcome = { state: "pending" };
    Promise.resolve(promise).then((value) => { outcome.state = "fulfilled"; outcome.value = value; },
                                  (value) => { outcome.state = "rejected"; outcome.value = value; });
    posted.push({ outcome, keyed, message });
  };
  const collectDirect = async (ms) => {
    await new Promise((resolve) => setTimeout(resolve, ms));
    for (const { outcome, keyed, message } of posted) {
      if (outcome.state === "fulfilled" && outcome.value !== undefined) {
        // A handler that sends no reply resolves nothing; a value would mean a command ran.
        report.allowed++;
        if (report.allowedWhat.length < 10) report.allowedWhat.push("direct: " + describe(message));
      }
      tally(report.answers, (keyed ? "direct, key as captured: " : "direct, bad key: ") +
                            kindOf(outcome));
    }
    posted.length = 0;
  };

  // Stops early when keyed calls go unanswered: the test fails then anyway.
  const inBatches = async (jobs, width) => {
    for (let i = 0; i < jobs.length && report.keyedUnanswered < 400; i += width) {
      await Promise.all(jobs.slice(i, i + width).map(async (job) => job()));
    }
  };

  const flood = async () => {
    const started = performance.now();
    await captureKey();
    const jobs = [];
    if (report.bridgePresent) {
      for (const c of fixed) for (const a of argShapes) jobs.push(() => keyedCall(c, a()));
      for (let i = 0; i < 6000; i++) jobs.push(() => keyedCall(randomCommand(), pick(argShapes)()));
      for (const c of oddCommands) jobs.push(() => oddCall(c()));
    }
    if (post) {
      for (let i = 0; i < 3000; i++) {
        const command = rand() < 0.5 ? pick(fixed) : randomCommand();
        jobs.push(() => directPost({ command, args: pick(argShapes)(), ...pick(badKeys)() }, false));
      }
      for (let i = 0; i < 20; i++) {
        for (const m of badMessages) jobs.push(() => directPost(m(), report.capturedKey !== null));
      }
    }
    await inBatches(jobs, 64);

    // Big ones one at a time.
    if (report.bridgePresent) {
      for (const c of longCommands()) await keyedCall(c, {});
      for (const [what, a] of deepArgs()) {
        await keyedCall("plugin:window|set_title", a, what);
        await keyedCall("deep_args", a, what);
      }
      for (const [what, a] of beyondEngine()) {
        report.tried++;
        const outcome = await settle(window.__vaneBridge.invoke("deep_args", a), 3000);
        if (outcome.state === "fulfilled") { report.allowed++; report.allowedWhat.push(what); }
        tally(report.beyondEngine, what + ": " + kindOf(outcome));
      }
      for (const c of lossyCommands) {
        report.tried++;
        report.lossy++;
        const outcome = await settle(window.__vaneBridge.invoke(c, {}), 5000);
        if (outcome.state === "fulfilled") { report.allowed++; report.allowedWhat.push("lossy"); }
        const value = outcome.value;
        tally(report.lossyAnswers, typeof value === "string" && value === refusal(c.replace(/[\ud800-\udfff]/g, "\ufffd"))
          ? "refusal text, lone surrogates as U+FFFD" : kindOf(outcome) + " " + describe(value));
      }
    }
    if (post) {
      for (const [, a] of [...deepArgs(), ...beyondEngine()]) {
        directPost({ command: "plugin:window|close", args: a, key: "wrong" }, false);
      }
      await collectDirect(3000);
    }
    report.seconds = (performance.now() - started) / 1000;
  };

  const tell = (kind, data) => fetch("/report", { method: "POST", body: JSON.stringify({ kind, ...data }) });

  // One keyed call after the flood, timed by the page, to show that the bridge still answers.
  const probe = async () => {
    const started = performance.now();
    const outcome = await settle(window.__vaneBridge.invoke("after_flood", { n: 1 }), 30000);
    return { answer: kindOf(outcome), exact: outcome.state === "rejected" &&
             outcome.value === refusal("after_flood"),
             milliseconds: performance.now() - started };
  };

  window.addEventListener("load", async () => {
    try {
      await tell("ready", { role, bridgePresent: report.bridgePresent,
                            handlerPresent: report.handlerPresent });
      await fetch("/go");  // answered once the test has read the client's memory
      await flood();
      await tell("flood", report);
      if (role === "top") {
        await fetch("/go-probe");
        await tell("probe", report.bridgePresent ? await probe() : { answer: "no bridge" });
      }
    } catch (e) {
      await tell("flood", { role, error: String((e && e.stack) || e) });
    }
  });
})();

// The bridge's page script, injected at document start into every top-level page. The shell
// fills in each name between two at signs: the names it shares with the script, and the key,
// which it draws for each run. Everything the script needs from the page's globals is taken
// here, before any script of the page runs, so that nothing the page later replaces (Promise,
// Reflect, the handler's postMessage) ever sees the key, which lives only inside this closure.
(function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.@HANDLER@;
  if (!handler) return;
  var post = handler.postMessage;
  var clone = window.structuredClone;
  var apply = Reflect.apply;
  var then = Promise.prototype.then;
  var PromiseConstructor = Promise;
  var closest = Element.prototype.closest;
  var ElementConstructor = Element;
  var freeze = Object.freeze;
  var key = "@KEY@";
  // Every call settles: with the shell's answer, or at once with an error text of its own when
  // the call cannot be sent or what comes back is no answer.
  function settle(reply, resolve, reject) {
    if (reply !== null && typeof reply === "object") {
      if (reply.ok === true) return resolve(reply.value);
      if (typeof reply.error === "string") return reject(reply.error);
    }
    reject("invoke: the shell sent no answer");
  }
  function invoke(command, args) {
    return new PromiseConstructor(function (resolve, reject) {
      if (typeof command !== "string") return reject("invoke: the command must be a string");
      // What the engine cannot copy (a function, a symbol, a value holding one) it would not
      // deliver either, and the call would never settle. The copy, which is plain data, is
      // what is sent: a getter of the page's runs once, here.
      var sent;
      try {
        var data = args === undefined ? {} : clone ? apply(clone, window, [args]) : args;
        sent = apply(post, handler, [{ command: command, args: data, key: key }]);
      } catch (error) {
        return reject("invoke: the arguments cannot be sent");
      }
      apply(then, sent, [function (reply) { settle(reply, resolve, reject); },
                         function () { reject("invoke: the message did not reach the shell"); }]);
    });
  }
  function ignore() {}
  function inDragRegion(event) {
    var target = event.target;
    return target instanceof ElementConstructor &&
        apply(closest, target, ["[@DRAG_REGION_ATTRIBUTE@]"]) !== null;
  }
  window.addEventListener("mousedown", function (event) {
    if (event.button !== 0 || !inDragRegion(event)) return;
    apply(then, invoke("@START_DRAGGING@"), [undefined, ignore]);
  });
  window.addEventListener("dblclick", function (event) {
    if (!inDragRegion(event)) return;
    apply(then, invoke("@TOGGLE_MAXIMIZE@"), [undefined, ignore]);
  });
  Object.defineProperty(window, "@GLOBAL@", {
    value: freeze({ invoke: freeze(invoke) }),
    enumerable: false,
    writable: false,
    configurable: false
  });
})();

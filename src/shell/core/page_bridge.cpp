#include "shell/core/page_bridge.hpp"

#include <array>
#include <cstdint>

#include "base/hex.hpp"
#include "base/joined_text.hpp"
#include "base/random_bytes.hpp"
#include "runtime/failure.hpp"
#include "runtime/os_error.hpp"
#include "shell/core/command_groups.hpp"

namespace vane {
namespace {

constexpr std::size_t keyBytes = 32;

// The window commands that a drag region sends.
constexpr std::string_view startDragging = "start_dragging";
constexpr std::string_view toggleMaximize = "internal_toggle_maximize";
constexpr std::string_view startDraggingCommand =
    quorvane::joinedText<groupCommandPrefix, windowGroupName, groupCommandSeparator, startDragging>;
constexpr std::string_view toggleMaximizeCommand =
    quorvane::joinedText<groupCommandPrefix, windowGroupName, groupCommandSeparator,
                         toggleMaximize>;

// The script, in the pieces between the names that it shares with the shell and the key.
// Everything the script needs from the page's globals is taken at document start, before any
// script of the page runs, so that nothing the page later replaces (Promise, Reflect, the
// handler's postMessage) ever sees the key.
constexpr std::string_view scriptToHandler = R"js((function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.)js";
constexpr std::string_view scriptToKey = R"js(;
  if (!handler) return;
  var post = handler.postMessage;
  var clone = window.structuredClone;
  var apply = Reflect.apply;
  var then = Promise.prototype.then;
  var PromiseConstructor = Promise;
  var closest = Element.prototype.closest;
  var ElementConstructor = Element;
  var freeze = Object.freeze;
  var key = ")js";

constexpr std::string_view scriptToDragRegion = R"js(";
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
        apply(closest, target, ["[)js";
constexpr std::string_view scriptToStartDragging = R"js(]"]) !== null;
  }
  window.addEventListener("mousedown", function (event) {
    if (event.button !== 0 || !inDragRegion(event)) return;
    apply(then, invoke(")js";
constexpr std::string_view scriptToToggleMaximize = R"js("), [undefined, ignore]);
  });
  window.addEventListener("dblclick", function (event) {
    if (!inDragRegion(event)) return;
    apply(then, invoke(")js";
constexpr std::string_view scriptToGlobal = R"js("), [undefined, ignore]);
  });
  Object.defineProperty(window, ")js";
constexpr std::string_view scriptEnd = R"js(", {
    value: freeze({ invoke: freeze(invoke) }),
    enumerable: false,
    writable: false,
    configurable: false
  });
})();
)js";

constexpr std::string_view scriptBeforeKey =
    quorvane::joinedText<scriptToHandler, bridgeHandlerName, scriptToKey>;
constexpr std::string_view scriptAfterKey =
    quorvane::joinedText<scriptToDragRegion, dragRegionAttribute, scriptToStartDragging,
                         startDraggingCommand, scriptToToggleMaximize, toggleMaximizeCommand,
                         scriptToGlobal, bridgeGlobalName, scriptEnd>;

}  // namespace

std::variant<std::string, quorvane::LocatedError> drawBridgeKey() {
    std::array<std::uint8_t, keyBytes> bytes{};
    if (const int code = quorvane::fillRandomBytes(bytes); code != 0) {
        return quorvane::LocatedError{
            "unable to draw the bridge key: " + quorvane::runtime::OsError{code}.debugForm(),
            quorvane::SourceLocation::current()};
    }
    std::string key;
    key.reserve(2 * keyBytes);
    for (std::uint8_t byte : bytes) quorvane::appendHexByte(key, byte);
    return key;
}

std::string bridgeStartupScript(std::string_view key) {
    std::string script;
    script.reserve(scriptBeforeKey.size() + key.size() + scriptAfterKey.size());
    script += scriptBeforeKey;
    script += key;
    script += scriptAfterKey;
    return script;
}

}  // namespace vane

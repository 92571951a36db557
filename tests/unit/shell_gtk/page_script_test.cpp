#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shell/core/page_bridge.hpp"
#include "shell_gtk/js_context.hpp"

namespace vane {
namespace {

const std::string runKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// What a page's context offers the script, in stand-ins: the handler, whose postMessage notes
// each call and answers with what `answer(message)` returns; Element; addEventListener; and a
// structuredClone that refuses functions and symbols as the engine does. `settleOf` notes how a
// promise settles, in `settled`. `watch(name, original)` makes a stand-in that notes in `leaks`
// each call whose this or arguments hold the key, and passes the call on. All of it keeps what
// it needs from the globals before the script runs, as the script does, and none of it sets a
// member through a prototype that a row may have replaced.
std::string pageStandIns() {
    return R"js(
var window = globalThis;
var original = {
  apply: Reflect.apply, construct: Reflect.construct, Promise: Promise,
  then: Promise.prototype.then, keys: Object.keys, names: Object.getOwnPropertyNames,
  describe: Object.getOwnPropertyDescriptor, toText: String
};
var key = ")js" +
           runKey + R"js(";
var posts = 0, lastPost, settled, leaks = "";
var answer = function () { return original.Promise.resolve({ ok: true, value: null }); };
var handler = {
  postMessage: function (message) {
    posts += 1;
    lastPost = { self: this, message: message };
    return answer(message);
  }
};
window.webkit = { messageHandlers: { )js" +
           std::string(bridgeHandlerName) + R"js(: handler } };
function Element() {}
Element.prototype.closest = function () { return null; };
window.addEventListener = function () {};
window.structuredClone = function copy(value) {
  if (typeof value === "function" || typeof value === "symbol") throw new TypeError("uncloneable");
  if (value === null || typeof value !== "object") return value;
  var names = original.keys(value), out = Array.isArray(value) ? [] : {};
  for (var i = 0; i < names.length; i++) {
    Object.defineProperty(out, names[i], { value: copy(value[names[i]]), enumerable: true,
                                           writable: true, configurable: true });
  }
  return out;
};
function holdsKey(value, depth) {
  // The global object holds the key in this context of the test's own.
  if (depth > 6 || value === window) return false;
  if (typeof value === "string") return value.indexOf(key) >= 0;
  if (typeof value === "function" && original.toText(value).indexOf(key) >= 0) return true;
  if (value === null || (typeof value !== "object" && typeof value !== "function")) return false;
  var names = original.names(value);
  for (var i = 0; i < names.length; i++) {
    var member = original.describe(value, names[i]);
    if ("value" in member && holdsKey(member.value, depth + 1)) return true;
  }
  return false;
}
function watch(name, passOn) {
  return function () {
    if (holdsKey(this, 0) || holdsKey(arguments, 0)) leaks += name + ";";
    return new.target ? original.construct(passOn, arguments, new.target)
                      : original.apply(passOn, this, arguments);
  };
}
function settleOf(promise) {
  settled = undefined;
  original.apply(original.then, promise, [
    function (value) { settled = { ok: true, value: value }; },
    function (error) { settled = { ok: false, error: error }; }]);
}
)js";
}

// A page's context with the stand-ins and the script, run in that order.
struct Page {
    Page() {
        js.evaluate(pageStandIns());
        js.evaluate(bridgeStartupScript(runKey));
    }

    // How the call settles, as JSON: {"ok":true,"value":…} or {"ok":false,"error":"…"}. The
    // engine runs the promise jobs when an evaluation returns.
    std::string settle(std::string_view call) const {
        js.evaluate("settleOf(" + std::string(bridgeGlobalName) + ".invoke(" + std::string(call) +
                    "))");
        return js.text("JSON.stringify(settled)");
    }

    test::JsContext js;
};

std::string posted(std::string_view command, std::string_view argsJson) {
    return R"({"command":")" + std::string(command) + R"(","args":)" + std::string(argsJson) +
           R"(,"key":")" + runKey + R"("})";
}

TEST(PageScript, EveryCallSettles) {
    const Page page;
    struct Case {
        std::string_view answer;  // what the handler's promise settles with
        std::string_view call;
        std::string settled;
        std::string posted;  // the message that the handler got, as JSON; empty for none
    };
    const std::vector<Case> cases = {
        {"Promise.resolve({ ok: true, value: { a: [1, 'x'] } })", R"("plugin:app|version", {})",
         R"({"ok":true,"value":{"a":[1,"x"]}})", posted("plugin:app|version", "{}")},
        {"Promise.resolve({ ok: true, value: null })", R"("c", [1, { b: null }])",
         R"({"ok":true,"value":null})", posted("c", R"([1,{"b":null}])")},
        {"Promise.resolve({ ok: true })", R"("c")", R"({"ok":true})", posted("c", "{}")},
        {"Promise.resolve({ error: 'Command c not allowed by ACL' })", R"("c", "text")",
         R"({"ok":false,"error":"Command c not allowed by ACL"})", posted("c", R"("text")")},
        // What is no answer: the shell left the reply alone (a dropped message), or sent
        // something that is neither form.
        {"Promise.resolve(undefined)", R"("c")",
         R"({"ok":false,"error":"invoke: the shell sent no answer"})", posted("c", "{}")},
        {"Promise.resolve(null)", R"("c")",
         R"({"ok":false,"error":"invoke: the shell sent no answer"})", posted("c", "{}")},
        {"Promise.resolve('text')", R"("c")",
         R"({"ok":false,"error":"invoke: the shell sent no answer"})", posted("c", "{}")},
        {"Promise.resolve({ ok: 'true', value: 1 })", R"("c")",
         R"({"ok":false,"error":"invoke: the shell sent no answer"})", posted("c", "{}")},
        {"Promise.resolve({ error: 7 })", R"("c")",
         R"({"ok":false,"error":"invoke: the shell sent no answer"})", posted("c", "{}")},
        {"Promise.reject(new Error('gone'))", R"("c")",
         R"({"ok":false,"error":"invoke: the message did not reach the shell"})",
         posted("c", "{}")},
        // What the script refuses at once, without posting.
        {"Promise.resolve({ ok: true })", "7",
         R"({"ok":false,"error":"invoke: the command must be a string"})", ""},
        {"Promise.resolve({ ok: true })", "",
         R"({"ok":false,"error":"invoke: the command must be a string"})", ""},
        {"Promise.resolve({ ok: true })", R"(new String("c"))",
         R"({"ok":false,"error":"invoke: the command must be a string"})", ""},
        {"Promise.resolve({ ok: true })", R"("c", function () {})",
         R"({"ok":false,"error":"invoke: the arguments cannot be sent"})", ""},
        {"Promise.resolve({ ok: true })", R"("c", { a: [Symbol()] })",
         R"({"ok":false,"error":"invoke: the arguments cannot be sent"})", ""},
        // The engine throws for a message it cannot take.
        {"(function () { throw new TypeError('no'); })()", R"("c")",
         R"({"ok":false,"error":"invoke: the arguments cannot be sent"})", posted("c", "{}")},
    };
    for (const Case& c : cases) {
        page.js.evaluate("posts = 0; lastPost = undefined; answer = function () { return " +
                         std::string(c.answer) + "; }");
        EXPECT_EQ(page.settle(c.call), c.settled) << c.answer << " for " << c.call;
        EXPECT_EQ(page.js.text("posts"), c.posted.empty() ? "0" : "1") << c.call;
        if (!c.posted.empty()) {
            EXPECT_EQ(page.js.text("JSON.stringify(lastPost.message)"), c.posted) << c.call;
            EXPECT_EQ(page.js.text("lastPost.self === handler"), "true") << c.call;
        }
    }
}

// The arguments are sent as their copy, made once: a getter of the page's runs once, and what
// the page changes afterwards is not what was sent.
TEST(PageScript, ArgumentsAreSentAsTheirCopy) {
    const Page page;
    page.js.evaluate("var reads = 0; var args = { get a() { reads += 1; return [1]; } };");
    EXPECT_EQ(page.settle("'c', args"), R"({"ok":true,"value":null})");
    EXPECT_EQ(page.js.text("reads + ' ' + (lastPost.message.args !== args)"), "1 true");
    EXPECT_EQ(page.js.text("JSON.stringify(lastPost.message.args)"), R"({"a":[1]})");
}

// Whatever the page replaces after the script has run, the key reaches only the handler's own
// postMessage: no replacement sees it, in its this or its arguments, and the call still
// settles with the shell's answer.
TEST(PageScript, LaterReplacementsNeverSeeTheKey) {
    struct Case {
        std::string_view replaced;
        std::string_view code;
    };
    const std::vector<Case> cases = {
        {"Promise", "window.Promise = watch('Promise', original.Promise);"},
        {"then", "Promise.prototype.then = watch('then', original.then);"},
        {"Reflect.apply", "Reflect.apply = watch('Reflect.apply', original.apply);"},
        {"Reflect", "window.Reflect = { apply: watch('Reflect', original.apply) };"},
        // A replaced postMessage would answer otherwise, and the handler would not count the call.
        {"postMessage",
         "handler.postMessage = watch('postMessage', function () {"
         "  return original.Promise.resolve({ ok: true, value: 'replaced' }); });"},
        {"structuredClone",
         "window.structuredClone = watch('structuredClone', window.structuredClone);"},
        {"call and apply",
         "Function.prototype.call = watch('call', Function.prototype.call);"
         "Function.prototype.apply = watch('apply', Function.prototype.apply);"},
        {"Object.prototype.key",
         "Object.defineProperty(Object.prototype, 'key', { configurable: true,"
         "  set: watch('key setter', function () {}), get: watch('key getter', function () {}) });"},
        {"Array.prototype[0]",
         "Object.defineProperty(Array.prototype, '0', { configurable: true,"
         "  set: watch('[0] setter', function () {}), get: watch('[0] getter', function () {}) });"},
    };
    for (const Case& c : cases) {
        const Page page;
        page.js.evaluate(
            "answer = function (message) {"
            "  return original.Promise.resolve({ ok: true, value: message.command }); };");
        page.js.evaluate(c.code);
        EXPECT_EQ(page.settle("'plugin:app|version', { a: 1 }"),
                  R"({"ok":true,"value":"plugin:app|version"})")
            << c.replaced;
        EXPECT_EQ(page.js.text("leaks"), "") << c.replaced;
        EXPECT_EQ(page.js.text("posts + ' ' + (lastPost.self === handler) + ' ' +"
                               "(lastPost.message.key === key)"),
                  "1 true true")
            << c.replaced;
    }
}

}  // namespace
}  // namespace vane

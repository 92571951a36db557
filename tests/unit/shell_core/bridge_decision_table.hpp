#pragma once
// The bridge's decision table, written once and run over each view of a message: JsonMessage
// (shell_core_test) and the engine's value through PageMessage (shell_gtk_test). A view is a
// type with `static DecidedMessage decide(const Sent&, runKey, page, authority)`.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "access/permission_catalogue.hpp"
#include "shell/core/bridge_decision.hpp"
#include "shell/core/command_groups.hpp"

namespace vane {
namespace {

using quorvane::AccessEntry;
using quorvane::CommandAuthority;
using quorvane::PageOrigin;
using quorvane::ResolvedAccessTable;

// A run's key is 64 hexadecimal digits.
const std::string runKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr std::string_view panelUrl = "https://painel.quorvane.com/?desktop=1";
constexpr std::string_view localUrl = "vane://localhost/index.html";

std::string message(std::string_view command, std::string_view key = runKey,
                    nlohmann::json args = nlohmann::json::object()) {
    return nlohmann::json{{"command", command}, {"key", key}, {"args", std::move(args)}}.dump();
}

// A message as the page sends it: its JSON text, as the page's JSON serialisation writes it,
// and, where that text does not say the same as JavaScript, the literal of the value itself.
struct Sent {
    // A JSON text is also the literal of its value.
    Sent(std::string text) : json(std::move(text)) {}
    Sent(const char* text) : json(text) {}
    Sent(std::string text, std::string literal) : json(std::move(text)), js(std::move(literal)) {}

    std::string json;
    std::string js;
    // The literal that the page evaluates.
    const std::string& literal() const { return js.empty() ? json : js; }
};

inline std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    out << sent.json.substr(0, 200);
    return sent.js.empty() ? out : out << " / " << sent.js.substr(0, 200);
}

// What the page's pending call settles with, written the way a test reads it: "dropped",
// "rejected: <text>" or "resolved: <json>". `View` decides with the message in its view.
template <class View>
std::string settle(const Sent& sent, std::string_view url, const CommandAuthority& authority) {
    static const CommandGroups groups = CommandGroups::builtIn({});
    DecidedMessage decided = View::decide(sent, runKey, {"main", "main", url}, authority);
    const std::optional<Answer> answer = answerFor(std::move(decided), groups);
    if (!answer) return "dropped";
    if (const auto* rejected = std::get_if<Rejected>(&*answer))
        return "rejected: " + rejected->text;
    return "resolved: " + std::get<Resolved>(*answer).value.dump();
}

template <class View>
class BridgeAnswers : public testing::Test {};
TYPED_TEST_SUITE_P(BridgeAnswers);

TYPED_TEST_P(BridgeAnswers, EmptyGrantTable) {
    const CommandAuthority authority(quorvane::buildPermissionCatalogue(), ResolvedAccessTable{});
    struct Case {
        std::string_view command;
        std::string_view url;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"plugin:window|title", panelUrl,
         "rejected: Command plugin:window|title not allowed by ACL"},
        {"plugin:window|title", localUrl,
         "rejected: Command plugin:window|title not allowed by ACL"},
        {"plugin:nope|nothing", panelUrl,
         "rejected: Command plugin:nope|nothing not allowed by ACL"},
        {"plugin:window", panelUrl, "rejected: Command plugin:window not allowed by ACL"},
        {"plugin:", localUrl, "rejected: Command plugin: not allowed by ACL"},
        {"", panelUrl, "rejected: Command  not allowed by ACL"},
        {"greet", panelUrl, "rejected: Command greet not allowed by ACL"},
        {"greet", localUrl, "rejected: Command greet not found"},
        {"", localUrl, "rejected: Command  not found"},
        {"plugin:window|start_dragging", panelUrl,
         "rejected: Command plugin:window|start_dragging not allowed by ACL"},
        {"plugin:window|internal_toggle_maximize", panelUrl,
         "rejected: Command plugin:window|internal_toggle_maximize not allowed by ACL"},
        {"Plugin:window|title", localUrl, "rejected: Command Plugin:window|title not found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settle<TypeParam>(message(c.command), c.url, authority), c.expected)
            << c.command << " from " << c.url;
    }
}

TYPED_TEST_P(BridgeAnswers, ChannelFetchIsAnsweredWithoutTheAuthority) {
    const CommandAuthority authority(quorvane::buildPermissionCatalogue(), ResolvedAccessTable{});
    for (std::string_view url : {panelUrl, localUrl}) {
        EXPECT_EQ(
            settle<TypeParam>(message(channelFetchCommand, runKey, {{"id", 7}}), url, authority),
            "rejected: data channel 7 not found");
        EXPECT_EQ(
            settle<TypeParam>(message(channelFetchCommand, runKey, {{"id", "7"}}), url, authority),
            "rejected: data channel id must be an unsigned integer");
    }
    // Only the exact text is exempt.
    EXPECT_EQ(settle<TypeParam>(message("plugin:__vane_channel__|fetch "), panelUrl, authority),
              "rejected: Command plugin:__vane_channel__|fetch  not allowed by ACL");
}

// The run's key with the byte at `at` changed to another hexadecimal digit.
std::string keyChangedAt(std::size_t at) {
    std::string key = runKey;
    key[at] = key[at] == 'f' ? '0' : 'f';
    return key;
}

// Why the message is dropped, as the line for standard error, or "not dropped".
template <class View>
std::string dropReason(const Sent& sent, std::string_view url, const CommandAuthority& authority) {
    const DecidedMessage decided = View::decide(sent, runKey, {"main", "main", url}, authority);
    const auto* dropped = std::get_if<Dropped>(&decided.decision);
    return dropped != nullptr ? dropped->reason : "not dropped";
}

TYPED_TEST_P(BridgeAnswers, DroppedMessagesAndTheirLines) {
    const CommandAuthority authority(quorvane::buildPermissionCatalogue(), ResolvedAccessTable{});
    constexpr std::string_view wrongKey =
        "vane: dropped a page message whose bridge key does not match this run's";
    constexpr std::string_view notCommand =
        "vane: dropped a page message that is not a bridge command";
    struct Case {
        Sent sent;
        std::string_view line;
    };
    const std::string title = "plugin:window|title";
    // A message whose key is given as it stands in JSON text, escapes and all.
    const auto keyed = [](std::string_view keyJson) {
        return R"({"command":"plugin:window|title","args":{},"key":")" + std::string(keyJson) +
               R"("})";
    };
    const std::vector<Case> cases = {
        // A key is equal only when every byte is: one changed byte anywhere is enough.
        {message(title, keyChangedAt(0)), wrongKey},
        {message(title, keyChangedAt(1)), wrongKey},
        {message(title, keyChangedAt(31)), wrongKey},
        {message(title, keyChangedAt(62)), wrongKey},
        {message(title, keyChangedAt(63)), wrongKey},
        {message(title, std::string(64, 'b')), wrongKey},
        {message(title, runKey.substr(1)), wrongKey},
        {message(title, runKey.substr(0, 63)), wrongKey},
        {message(title, runKey + "0"), wrongKey},
        {message(title, "0" + runKey), wrongKey},
        {message(title, ""), wrongKey},
        {message(channelFetchCommand, "wrong", {{"id", 1}}), wrongKey},
        {R"({"command":"plugin:window|title","args":{}})", wrongKey},
        {nlohmann::json{{"command", "greet"}, {"key", 7}, {"args", nullptr}}.dump(), wrongKey},
        {nlohmann::json{{"command", "greet"}, {"key", nullptr}, {"args", nullptr}}.dump(),
         wrongKey},
        {nlohmann::json{
             {"command", "greet"}, {"key", nlohmann::json::array({runKey})}, {"args", nullptr}}
             .dump(),
         wrongKey},
        // The key is compared first: a message that also lacks a command is told by its key.
        {nlohmann::json{{"key", "wrong"}}.dump(), wrongKey},
        {R"({})", wrongKey},
        {nlohmann::json{{"command", 7}, {"key", runKey}, {"args", nullptr}}.dump(), notCommand},
        {nlohmann::json{{"key", runKey}, {"args", nullptr}}.dump(), notCommand},
        {nlohmann::json{{"command", "greet"}, {"key", runKey}}.dump(), notCommand},
        {nlohmann::json::array({"greet", runKey}).dump(), notCommand},
        {"\"" + runKey + "\"", notCommand},
        {"null", notCommand},
        {"7", notCommand},
        // What no JSON text says: the page posts undefined, or a string that is no JSON.
        {{"", "undefined"}, notCommand},
        {{"{not json", R"("{not json")"}, notCommand},
        // A lone surrogate in the key, or a key far longer than the run's, is never the run's.
        {keyed(R"(\ud800)" + runKey.substr(1)), wrongKey},
        {keyed(runKey.substr(0, 63) + R"(\udfff)"), wrongKey},
        {keyed(runKey + R"(\ud800)"), wrongKey},
        {keyed(R"(\ud83d\ude00)" + runKey.substr(2)), wrongKey},
        {message(title, std::string(1 << 20, 'a')), wrongKey},
        {message(title, runKey + std::string(1 << 20, 'a')), wrongKey},
        // A member that is undefined is absent, as the JSON text leaves it out.
        {{R"({"command":"greet","args":{}})", R"({"command":"greet","args":{},"key":undefined})"},
         wrongKey},
        {{nlohmann::json{{"command", "greet"}, {"key", runKey}}.dump(),
          R"({"command":"greet","args":undefined,"key":")" + runKey + R"("})"},
         notCommand},
        {{nlohmann::json{{"key", runKey}, {"args", nullptr}}.dump(),
          R"({"command":undefined,"args":null,"key":")" + runKey + R"("})"},
         notCommand},
    };
    for (const Case& c : cases) {
        for (std::string_view url : {panelUrl, localUrl}) {
            EXPECT_EQ(dropReason<TypeParam>(c.sent, url, authority), c.line)
                << c.sent << " from " << url;
            EXPECT_EQ(settle<TypeParam>(c.sent, url, authority), "dropped")
                << c.sent << " from " << url;
        }
    }
    // The run's key itself gets through.
    EXPECT_EQ(dropReason<TypeParam>(message(title), panelUrl, authority), "not dropped");
}

// A page's JSON serialisation writes a lone surrogate of a JavaScript string as an escape that
// the JSON parser refuses; the keyed call still gets its answer, the surrogate read as U+FFFD.
TYPED_TEST_P(BridgeAnswers, LoneSurrogatesInTheMessageReadAsReplacementCharacters) {
    const CommandAuthority authority(quorvane::buildPermissionCatalogue(), ResolvedAccessTable{});
    const auto raw = [](std::string_view command, std::string_view args) {
        return R"({"command":")" + std::string(command) + R"(","args":)" + std::string(args) +
               R"(,"key":")" + runKey + R"("})";
    };
    struct Case {
        Sent sent;
        std::string expected;
    };
    const std::string refusedPrefix = "rejected: Command ";
    const std::string refusedSuffix = " not allowed by ACL";
    const std::vector<Case> cases = {
        {raw(R"(\ud800)", "{}"), refusedPrefix + "\xEF\xBF\xBD" + refusedSuffix},
        {raw(R"(a\udfffb\uD83D)", "{}"), refusedPrefix +
                                             "a\xEF\xBF\xBD"
                                             "b\xEF\xBF\xBD" +
                                             refusedSuffix},
        {raw(R"(\ud800\ud800\udc00)", "{}"),
         refusedPrefix + "\xEF\xBF\xBD\xF0\x90\x80\x80" + refusedSuffix},
        {raw("greet", R"({"\u0000":"\ud800"})"), refusedPrefix + "greet" + refusedSuffix},
        // A pair, and an escaped backslash before "ud800", stay as they are.
        {raw(R"(\ud83d\ude00\\ud800)", "[]"),
         refusedPrefix + "\xF0\x9F\x98\x80\\ud800" + refusedSuffix},
        {R"({"command":"\ud800","args":{},"key":"wrong"})", "dropped"},
        // A long command is read whole, and so is one that ends in a lone surrogate.
        {raw(std::string(1 << 20, 'c'), "{}"),
         refusedPrefix + std::string(1 << 20, 'c') + refusedSuffix},
        {raw(std::string(1 << 20, 'c') + R"(\udc00)", "{}"),
         refusedPrefix + std::string(1 << 20, 'c') + "\xEF\xBF\xBD" + refusedSuffix},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settle<TypeParam>(c.sent, panelUrl, authority), c.expected) << c.sent;
    }
}

TYPED_TEST_P(BridgeAnswers, GrantedGroupCommandWithoutABodyIsNotFound) {
    ResolvedAccessTable table;
    const std::vector<std::string> granted = {"plugin:window|title", "plugin:nope|thing",
                                              "plugin:window", "greet"};
    for (const std::string& command : granted) {
        table.allowedByCommand.insert(
            command, {AccessEntry{std::nullopt, {"main"}, {}, quorvane::LocalPages{}}});
    }
    const CommandAuthority authority(quorvane::PermissionCatalogue{}, std::move(table));

    const DecidedMessage decided = TypeParam::decide(message("plugin:window|title"), runKey,
                                                     {"main", "main", localUrl}, authority);
    const auto* allowed = std::get_if<Allowed>(&decided.decision);
    ASSERT_NE(allowed, nullptr);
    EXPECT_EQ(allowed->group, "window");
    EXPECT_EQ(allowed->command, "title");
    EXPECT_EQ(allowed->entries.size(), 1u);

    for (const std::string& command : granted) {
        EXPECT_EQ(settle<TypeParam>(message(command), localUrl, authority),
                  "rejected: Command " + command + " not found")
            << command;
    }
    // The grant is for local pages: the panel is still refused.
    EXPECT_EQ(settle<TypeParam>(message("plugin:window|title"), panelUrl, authority),
              "rejected: Command plugin:window|title not allowed by ACL");
}

TYPED_TEST_P(BridgeAnswers, ChecksAppCommandsPutsLocalAppCommandsToTheAuthority) {
    ResolvedAccessTable table;
    table.checksAppCommands = true;
    const CommandAuthority authority(quorvane::PermissionCatalogue{}, std::move(table));
    EXPECT_EQ(settle<TypeParam>(message("greet"), localUrl, authority),
              "rejected: Command greet not allowed by ACL");
}

// The arguments of a command that runs come with the decision as data: what JSON cannot hold
// (undefined) as the page's JSON serialisation writes it, a lone surrogate as U+FFFD.
TYPED_TEST_P(BridgeAnswers, ArgsOfACommandThatRunsComeAsData) {
    ResolvedAccessTable table;
    table.allowedByCommand.insert(
        "plugin:window|title", {AccessEntry{std::nullopt, {"main"}, {}, quorvane::LocalPages{}}});
    const CommandAuthority authority(quorvane::PermissionCatalogue{}, std::move(table));
    const auto withArgs = [](std::string_view args) {
        return R"({"command":"plugin:window|title","key":")" + runKey + R"(","args":)" +
               std::string(args) + "}";
    };
    struct Case {
        Sent sent;
        std::string_view args;
    };
    const std::vector<Case> cases = {
        {withArgs(R"({"id":1,"list":[true,null,"x",-2.5]})"),
         R"({"id":1,"list":[true,null,"x",-2.5]})"},
        {withArgs(R"({"\ud800":"a\udfffb","\u0000":"\ud83d\ude00"})"),
         R"({"\ufffd":"a\ufffdb","\u0000":"\ud83d\ude00"})"},
        {withArgs("[]"), "[]"},
        {withArgs("null"), "null"},
        {withArgs(R"("text")"), R"("text")"},
        {{withArgs("{}"), withArgs(R"({"a":undefined})")}, "{}"},
        {{withArgs("[null]"), withArgs("[undefined]")}, "[null]"},
    };
    for (const Case& c : cases) {
        const DecidedMessage decided =
            TypeParam::decide(c.sent, runKey, {"main", "main", localUrl}, authority);
        EXPECT_TRUE(std::holds_alternative<Allowed>(decided.decision)) << c.sent;
        EXPECT_EQ(decided.command, "plugin:window|title") << c.sent;
        EXPECT_EQ(decided.args, nlohmann::json::parse(c.args)) << c.sent;
    }
}

REGISTER_TYPED_TEST_SUITE_P(BridgeAnswers, EmptyGrantTable,
                            ChannelFetchIsAnsweredWithoutTheAuthority, DroppedMessagesAndTheirLines,
                            LoneSurrogatesInTheMessageReadAsReplacementCharacters,
                            GrantedGroupCommandWithoutABodyIsNotFound,
                            ChecksAppCommandsPutsLocalAppCommandsToTheAuthority,
                            ArgsOfACommandThatRunsComeAsData);

}  // namespace
}  // namespace vane

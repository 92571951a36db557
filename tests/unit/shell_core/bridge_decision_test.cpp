#include <string>
#include <string_view>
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

// What the page's pending call settles with, written the way a test reads it: "dropped",
// "rejected: <text>" or "resolved: <json>".
std::string settle(std::string_view json, std::string_view url, const CommandAuthority& authority) {
    static const CommandGroups groups = CommandGroups::builtIn({});
    const DecidedMessage decided =
        decideMessage(JsonMessage(json), runKey, {"main", "main", url}, authority);
    const std::optional<Answer> answer = answerFor(decided, groups);
    if (!answer) return "dropped";
    if (const auto* rejected = std::get_if<Rejected>(&*answer))
        return "rejected: " + rejected->text;
    return "resolved: " + std::get<Resolved>(*answer).value.dump();
}

TEST(PageClassification, OnlyTheAssetOriginIsLocal) {
    for (std::string_view url :
         {"vane://localhost/", "vane://localhost/index.html", "VANE://LOCALHOST/x",
          "vane://localhost/a?b#c", "vane://localhost", "vane://localhost/%zz|[x]"}) {
        EXPECT_EQ(classifyPage(url), PageOrigin::Kind::Local) << url;
    }
    // A user part or a port makes another address, which the asset origin does not serve.
    for (std::string_view url :
         {panelUrl, std::string_view("https://localhost/"), std::string_view("vane://other/"),
          std::string_view("vane://app.localhost/"), std::string_view("http://127.0.0.1:8000/"),
          std::string_view("about:blank"), std::string_view(""), std::string_view("vane:localhost"),
          std::string_view("vane://localhost:9/a?b#c"), std::string_view("vane://user@localhost/"),
          std::string_view("vane://u:p@localhost:1/"),
          std::string_view("vane://localhost@other/")}) {
        EXPECT_EQ(classifyPage(url), PageOrigin::Kind::Remote) << url;
    }
}

TEST(BridgeAnswers, EmptyGrantTable) {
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
        EXPECT_EQ(settle(message(c.command), c.url, authority), c.expected)
            << c.command << " from " << c.url;
    }
}

TEST(BridgeAnswers, ChannelFetchIsAnsweredWithoutTheAuthority) {
    const CommandAuthority authority(quorvane::buildPermissionCatalogue(), ResolvedAccessTable{});
    for (std::string_view url : {panelUrl, localUrl}) {
        EXPECT_EQ(settle(message(channelFetchCommand, runKey, {{"id", 7}}), url, authority),
                  "rejected: data channel 7 not found");
        EXPECT_EQ(settle(message(channelFetchCommand, runKey, {{"id", "7"}}), url, authority),
                  "rejected: data channel id must be an unsigned integer");
    }
    // Only the exact text is exempt.
    EXPECT_EQ(settle(message("plugin:__vane_channel__|fetch "), panelUrl, authority),
              "rejected: Command plugin:__vane_channel__|fetch  not allowed by ACL");
}

// The run's key with the byte at `at` changed to another hexadecimal digit.
std::string keyChangedAt(std::size_t at) {
    std::string key = runKey;
    key[at] = key[at] == 'f' ? '0' : 'f';
    return key;
}

// Why the message is dropped, as the line for standard error, or "not dropped".
std::string dropReason(std::string_view json, std::string_view url,
                       const CommandAuthority& authority) {
    const DecidedMessage decided =
        decideMessage(JsonMessage(json), runKey, {"main", "main", url}, authority);
    const auto* dropped = std::get_if<Dropped>(&decided.decision);
    return dropped != nullptr ? dropped->reason : "not dropped";
}

TEST(BridgeAnswers, DroppedMessagesAndTheirLines) {
    const CommandAuthority authority(quorvane::buildPermissionCatalogue(), ResolvedAccessTable{});
    constexpr std::string_view wrongKey =
        "vane: dropped a page message whose bridge key does not match this run's";
    constexpr std::string_view notCommand =
        "vane: dropped a page message that is not a bridge command";
    struct Case {
        std::string json;
        std::string_view line;
    };
    const std::string title = "plugin:window|title";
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
        {"", notCommand},
        {"{not json", notCommand},
    };
    for (const Case& c : cases) {
        for (std::string_view url : {panelUrl, localUrl}) {
            EXPECT_EQ(dropReason(c.json, url, authority), c.line) << c.json << " from " << url;
            EXPECT_EQ(settle(c.json, url, authority), "dropped") << c.json << " from " << url;
        }
    }
    // The run's key itself gets through.
    EXPECT_EQ(dropReason(message(title), panelUrl, authority), "not dropped");
}

// A page's JSON serialisation writes a lone surrogate of a JavaScript string as an escape that
// the JSON parser refuses; the keyed call still gets its answer, the surrogate read as U+FFFD.
TEST(BridgeAnswers, LoneSurrogatesInTheMessageReadAsReplacementCharacters) {
    const CommandAuthority authority(quorvane::buildPermissionCatalogue(), ResolvedAccessTable{});
    const auto raw = [](std::string_view command, std::string_view args) {
        return R"({"command":")" + std::string(command) + R"(","args":)" + std::string(args) +
               R"(,"key":")" + runKey + R"("})";
    };
    struct Case {
        std::string json;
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settle(c.json, panelUrl, authority), c.expected) << c.json;
    }
}

// The key is compared before anything else of a message is read: without it, a message costs
// no conversion of its command or its arguments, however large they are.
TEST(BridgeCost, WithoutTheRunsKeyNeitherCommandNorArgsAreRead) {
    const CommandAuthority authority(quorvane::buildPermissionCatalogue(), ResolvedAccessTable{});
    const std::string big(1 << 20, 'c');
    const std::vector<std::string> messages = {
        message(big, "wrong"),
        message("plugin:window|title", runKey + "a"),
        message("plugin:window|title", runKey.substr(1)),
        message(channelFetchCommand, std::string(64, 'b'), {{"id", 1}}),
        nlohmann::json{{"command", big}, {"key", 7}, {"args", {{"a", big}}}}.dump(),
        nlohmann::json{{"command", big}, {"args", nullptr}}.dump(),
    };
    const std::vector<std::string> keyOnly = {"object", "text:key"};
    for (const std::string& json : messages) {
        const JsonMessage view(json);
        const DecidedMessage decided =
            decideMessage(view, runKey, {"main", "main", panelUrl}, authority);
        EXPECT_TRUE(std::holds_alternative<Dropped>(decided.decision)) << json.substr(0, 80);
        EXPECT_EQ(view.asked(), keyOnly) << json.substr(0, 80);
    }
    const JsonMessage notObject(nlohmann::json::array({big, runKey}).dump());
    decideMessage(notObject, runKey, {"main", "main", panelUrl}, authority);
    EXPECT_EQ(notObject.asked(), std::vector<std::string>{"object"});
}

// The arguments become data only for a command that runs: the channel fetch and a granted
// group command. A refusal or a not-found answer never reads them.
TEST(BridgeCost, ArgsAreReadOnlyForACommandThatRuns) {
    ResolvedAccessTable table;
    table.allowedByCommand.insert(
        "plugin:window|title", {AccessEntry{std::nullopt, {"main"}, {}, quorvane::LocalPages{}}});
    const CommandAuthority granting(quorvane::PermissionCatalogue{}, std::move(table));
    const CommandAuthority none(quorvane::buildPermissionCatalogue(), ResolvedAccessTable{});
    struct Case {
        std::string_view command;
        std::string_view url;
        const CommandAuthority& authority;
        bool readsArgs;
    };
    const std::vector<Case> cases = {
        {"plugin:window|title", panelUrl, none, false},
        {"plugin:window|title", localUrl, none, false},
        {"greet", panelUrl, none, false},
        {"greet", localUrl, none, false},
        {channelFetchCommand, panelUrl, none, true},
        {"plugin:window|title", localUrl, granting, true},
    };
    for (const Case& c : cases) {
        const JsonMessage view(message(c.command, runKey, {{"id", 1}}));
        const DecidedMessage decided =
            decideMessage(view, runKey, {"main", "main", c.url}, c.authority);
        std::vector<std::string> expected = {"object", "text:key", "text:command", "has:args"};
        if (c.readsArgs) expected.emplace_back("data:args");
        EXPECT_EQ(view.asked(), expected) << c.command << " from " << c.url;
        EXPECT_EQ(decided.args.is_null(), !c.readsArgs) << c.command;
    }
}

TEST(BridgeCost, Utf16LengthOfUtf8Text) {
    struct Case {
        std::string_view utf8;
        std::size_t units;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {std::string_view("a\0b", 3), 3},
        {"\xC3\xA9", 1},            // é
        {"\xE2\x82\xAC", 1},        // €
        {"\xEF\xBF\xBD", 1},        // U+FFFD
        {"\xF0\x9F\x98\x80", 2},    // 😀, a surrogate pair
        {"a\xF4\x8F\xBF\xBFz", 4},  // U+10FFFF between two letters
    };
    for (const Case& c : cases) EXPECT_EQ(utf16Length(c.utf8), c.units) << c.utf8;
}

// The count is taken in blocks and then byte by byte: every length and start around the blocks
// counts as a plain loop over the bytes does, for ASCII, characters of two to four bytes, and
// bytes that are no UTF-8 (lone continuations, and 0xFF, which counts 2 like a lead of four and
// makes the largest count a block can hold).
TEST(BridgeCost, Utf16LengthMatchesAByteLoopAtEveryLengthAndStart) {
    const auto byteLoop = [](std::string_view utf8) {
        std::size_t units = 0;
        for (const char c : utf8) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte & 0xC0U) != 0x80U) ++units;
            if (byte >= 0xF0U) ++units;
        }
        return units;
    };
    const auto repeated = [](std::string_view unit) {
        std::string text;
        while (text.size() < 256) text += unit;
        return text;
    };
    const std::vector<std::string> texts = {
        repeated("plugin:app|version"),
        repeated("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\xF4\x8F\xBF\xBF"),
        repeated("\xFF"),
        repeated("\x80\xBF\xC0\xF0\xF8\xFE\x7F"),
    };
    for (const std::string& text : texts) {
        for (std::size_t start = 0; start < 64; ++start) {
            for (std::size_t length = 0; start + length <= text.size(); ++length) {
                const std::string_view part = std::string_view(text).substr(start, length);
                ASSERT_EQ(utf16Length(part), byteLoop(part))
                    << "start " << start << ", length " << length << " of " << text.substr(0, 8);
            }
        }
    }
}

TEST(BridgeAnswers, GrantedGroupCommandWithoutABodyIsNotFound) {
    ResolvedAccessTable table;
    const std::vector<std::string> granted = {"plugin:window|title", "plugin:nope|thing",
                                              "plugin:window", "greet"};
    for (const std::string& command : granted) {
        table.allowedByCommand.insert(
            command, {AccessEntry{std::nullopt, {"main"}, {}, quorvane::LocalPages{}}});
    }
    const CommandAuthority authority(quorvane::PermissionCatalogue{}, std::move(table));

    const DecidedMessage decided = decideMessage(JsonMessage(message("plugin:window|title")),
                                                 runKey, {"main", "main", localUrl}, authority);
    const auto* allowed = std::get_if<Allowed>(&decided.decision);
    ASSERT_NE(allowed, nullptr);
    EXPECT_EQ(allowed->group, "window");
    EXPECT_EQ(allowed->command, "title");
    EXPECT_EQ(allowed->entries.size(), 1u);

    for (const std::string& command : granted) {
        EXPECT_EQ(settle(message(command), localUrl, authority),
                  "rejected: Command " + command + " not found")
            << command;
    }
    // The grant is for local pages: the panel is still refused.
    EXPECT_EQ(settle(message("plugin:window|title"), panelUrl, authority),
              "rejected: Command plugin:window|title not allowed by ACL");
}

TEST(BridgeAnswers, ChecksAppCommandsPutsLocalAppCommandsToTheAuthority) {
    ResolvedAccessTable table;
    table.checksAppCommands = true;
    const CommandAuthority authority(quorvane::PermissionCatalogue{}, std::move(table));
    EXPECT_EQ(settle(message("greet"), localUrl, authority),
              "rejected: Command greet not allowed by ACL");
}

TEST(CommandGroups, BuiltInGroupsInRegistrationOrder) {
    const CommandGroups groups = CommandGroups::builtIn({});
    const std::vector<std::string_view> expected = {"path",    "event", "window",
                                                    "webview", "app",   "resources",
                                                    "image",   "menu",  "__vane_channel__"};
    EXPECT_EQ(groups.names(), expected);
    EXPECT_EQ(groups.find("tray"), nullptr);
}

}  // namespace
}  // namespace vane

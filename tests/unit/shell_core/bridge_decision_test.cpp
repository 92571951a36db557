#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bridge_test_views.hpp"
#include "shell_core/bridge_decision_table.hpp"

namespace vane {
namespace {

// The decision table over a message given as JSON text.
struct JsonView {
    static DecidedMessage decide(const Sent& sent, std::string_view key, const PageContext& page,
                                 const CommandAuthority& authority) {
        return decideMessage(JsonMessage(sent.json), key, page, authority);
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(JsonMessage, BridgeAnswers, JsonView);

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

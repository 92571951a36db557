#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "access/command_authority.hpp"
#include "access/permission_catalogue.hpp"
#include "support/catalogue_text.hpp"

namespace quorvane {
namespace {

static_assert(std::is_move_constructible_v<CommandAuthority>);
static_assert(std::is_move_assignable_v<CommandAuthority>);

const PageOrigin panel{PageOrigin::Kind::Remote, "https://painel.quorvane.com/?desktop=1"};
const PageOrigin localPage{PageOrigin::Kind::Local, "vane://localhost/index.html"};

AccessEntry entry(std::vector<std::string> windows, std::vector<std::string> webviews,
                  std::variant<LocalPages, RemotePages> origin) {
    return AccessEntry{std::nullopt, std::move(windows), std::move(webviews), std::move(origin)};
}

CommandAuthority authorityWith(const std::string& command, std::vector<AccessEntry> allow,
                               std::vector<AccessEntry> deny = {}) {
    ResolvedAccessTable table;
    table.allowedByCommand.insert(command, std::move(allow));
    if (!deny.empty()) {
        table.deniedByCommand.insert(command, std::move(deny));
    }
    return CommandAuthority(PermissionCatalogue{}, std::move(table));
}

TEST(CommandAuthority, EmptyTableGrantsNothing) {
    const CommandAuthority authority(buildPermissionCatalogue(), ResolvedAccessTable{});
    for (std::string_view command :
         {"plugin:window|internal_toggle_maximize", "plugin:window|title", "plugin:nope|nothing",
          "plugin:window", "plugin:__vane_channel__|fetch", "greet", ""}) {
        for (const PageOrigin& origin : {panel, localPage}) {
            EXPECT_FALSE(authority.resolve(command, "main", "main", origin).has_value())
                << command << " from " << origin.url;
        }
    }
    EXPECT_FALSE(authority.checksAppCommands());
    // The catalogue is kept whole: every owner with its default set and all 326 rules.
    test::expectSameList(test::catalogueText(authority.catalogue()),
                         test::catalogueText(buildPermissionCatalogue()));
    EXPECT_TRUE(authority.allowedByCommand().empty());
    EXPECT_TRUE(authority.deniedByCommand().empty());
    EXPECT_TRUE(authority.commandScopes().empty());
    EXPECT_TRUE(authority.globalScopes().empty());
    EXPECT_TRUE(authority.commandScopeCaches().empty());
    EXPECT_TRUE(authority.globalScopeCache().empty());
}

TEST(CommandAuthority, OneEntryGrantsTheMatchingPageOnly) {
    const std::string command = "plugin:window|title";
    const CommandAuthority authority =
        authorityWith(command, {entry({"main"}, {}, RemotePages{"https://painel.quorvane.com/*"}),
                                entry({"main"}, {}, LocalPages{})});

    const auto granted = authority.resolve(command, "main", "main", panel);
    ASSERT_TRUE(granted.has_value());
    ASSERT_EQ(granted->size(), 1u);
    EXPECT_EQ(granted->front(), &authority.allowedByCommand().find(command)->front());
    const auto grantedLocally = authority.resolve(command, "main", "main", localPage);
    ASSERT_TRUE(grantedLocally.has_value());
    EXPECT_EQ(grantedLocally->front(), &authority.allowedByCommand().find(command)->back());

    struct Refused {
        std::string_view command, window, webview;
        PageOrigin origin;
    };
    const Refused refused[] = {
        {"plugin:window|set_title", "main", "main", panel},
        {"plugin:window|title ", "main", "main", panel},
        {command, "other", "main", panel},
        {command, "main", "main", {PageOrigin::Kind::Remote, "https://evil.test/"}},
        {command,
         "main",
         "main",
         {PageOrigin::Kind::Remote, "https://painel.quorvane.com.evil.test/"}},
        {command, "main", "main", {PageOrigin::Kind::Remote, "vane://localhost/index.html"}},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(authority.resolve(r.command, r.window, r.webview, r.origin).has_value())
            << r.command << " in " << r.window << " from " << r.origin.url;
    }
}

TEST(CommandAuthority, ADenyEntryBeatsAnAllow) {
    const std::string command = "plugin:window|title";
    const CommandAuthority authority =
        authorityWith(command, {entry({"*"}, {}, RemotePages{"https://painel.quorvane.com/*"})},
                      {entry({"main"}, {}, RemotePages{"https://painel.quorvane.com/*"}),
                       entry({"*"}, {}, LocalPages{})});
    EXPECT_FALSE(authority.resolve(command, "main", "main", panel).has_value());
    EXPECT_TRUE(authority.resolve(command, "second", "second", panel).has_value())
        << "the deny entries name another window and local pages only";
}

TEST(CommandAuthority, LabelPatterns) {
    struct Case {
        std::string_view pattern, label;
        bool matches;
    };
    // Kept as written (an aligned table).
    // clang-format off
    const Case cases[] = {
        {"main", "main", true},      {"main", "main2", false},     {"main", "Main", false},
        {"*", "", true},             {"*", "any label", true},     {"main-*", "main-7", true},
        {"main-*", "main", false},   {"w?n", "win", true},         {"w?n", "wn", false},
        {"w?n", "wiin", false},      {"?", "", false},             {"*-?", "a-b-c", true},
        {"a*b*c", "axxbyyc", true},  {"a*b*c", "axxbyyca", false}, {"a*b*c", "acb", false},
    };
    // clang-format on
    const std::string command = "plugin:window|title";
    for (const Case& c : cases) {
        const std::string pattern(c.pattern);
        // As a window pattern, and as a web-view pattern of an entry with no window pattern.
        const CommandAuthority byWindow =
            authorityWith(command, {entry({pattern}, {}, LocalPages{})});
        const CommandAuthority byWebview =
            authorityWith(command, {entry({}, {pattern}, LocalPages{})});
        EXPECT_EQ(byWindow.resolve(command, c.label, "\x01", localPage).has_value(), c.matches)
            << c.pattern << " against window " << c.label;
        EXPECT_EQ(byWebview.resolve(command, "\x01", c.label, localPage).has_value(), c.matches)
            << c.pattern << " against web view " << c.label;
    }
}

TEST(CommandAuthority, UrlPatterns) {
    struct Case {
        std::string_view pattern, url;
        bool matches;
    };
    const Case cases[] = {
        {"https://painel.quorvane.com/*", "https://painel.quorvane.com/?desktop=1", true},
        {"https://painel.quorvane.com/*", "http://painel.quorvane.com/", false},
        {"https://painel.quorvane.com/*", "https://painel.quorvane.com.evil.test/", false},
        {"https://*.quorvane.com/*", "https://painel.quorvane.com/a/b", true},
        {"https://*.quorvane.com/*", "https://evil.test/.quorvane.com/", false},
        {"https://*.quorvane.com/*", "https://evil.test?.quorvane.com/", false},
        {"https://*.quorvane.com/*", "https://evil.test#.quorvane.com/", false},
        {"https://painel.quorvane.com/?desktop=1", "https://painel.quorvane.com/?desktop=1", true},
        {"https://painel.quorvane.com/?desktop=1", "https://painel.quorvane.com/xdesktop=1", false},
        {"https://*/*", "https://a.test/b/c", true},
        {"https://*/*", "painel.quorvane.com/", false},
        {"*", "https://anything.test/", true},
    };
    const std::string command = "plugin:window|title";
    for (const Case& c : cases) {
        const CommandAuthority authority =
            authorityWith(command, {entry({"main"}, {}, RemotePages{std::string(c.pattern)})});
        const PageOrigin page{PageOrigin::Kind::Remote, std::string(c.url)};
        EXPECT_EQ(authority.resolve(command, "main", "main", page).has_value(), c.matches)
            << c.pattern << " against " << c.url;
    }
}

TEST(CommandAuthority, MakesOneEmptyStoreForEachScopeKeyAndCopiesTheFlag) {
    ResolvedAccessTable table;
    table.commandScopes[7] = ResolvedScope{{nlohmann::json("a")}, {}};
    table.commandScopes[3] = ResolvedScope{};
    table.checksAppCommands = true;
    CommandAuthority built(PermissionCatalogue{}, std::move(table));
    const CommandAuthority authority = std::move(built);

    std::vector<std::uint64_t> keys;
    for (const auto& [key, store] : authority.commandScopeCaches()) {
        keys.push_back(key);
        EXPECT_TRUE(store.empty());
    }
    EXPECT_EQ(keys, (std::vector<std::uint64_t>{3, 7}));
    EXPECT_EQ(authority.commandScopes().at(7).allowedValues.front(), "a");
    EXPECT_TRUE(authority.globalScopeCache().empty());
    EXPECT_TRUE(authority.checksAppCommands());
}

}  // namespace
}  // namespace quorvane

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ordered_text_map.hpp"
#include "permission_catalogue.hpp"

namespace quorvane {
namespace {

const PermissionCatalogue& catalogue() {
    static const PermissionCatalogue built = buildPermissionCatalogue();
    return built;
}

const PermissionManifest& manifestOf(std::string_view owner) {
    const PermissionManifest* manifest = catalogue().find(owner);
    EXPECT_NE(manifest, nullptr) << owner;
    return *manifest;
}

std::vector<std::string_view> ruleKeys(const PermissionManifest& manifest) {
    std::vector<std::string_view> keys;
    for (const auto& [key, rule] : manifest.rules) {
        keys.push_back(key);
    }
    return keys;
}

// The command that a rule names, or the empty text when the rule is not in one of the two
// shapes: "allow-<c>" allowing c alone, or "deny-<c>" denying c alone, "-" in the identifier
// standing for "_" in the command, and nothing optional present.
std::string commandOfRule(const PermissionRule& rule) {
    const bool allow = rule.identifier.starts_with("allow-");
    const bool deny = rule.identifier.starts_with("deny-");
    const auto& named = allow ? rule.allowedCommands : rule.deniedCommands;
    const auto& other = allow ? rule.deniedCommands : rule.allowedCommands;
    if ((!allow && !deny) || named.size() != 1 || !other.empty() || rule.description ||
        rule.allowedScopes || rule.deniedScopes || rule.platforms || rule.version) {
        return {};
    }
    std::string spelled = named.front();
    std::replace(spelled.begin(), spelled.end(), '_', '-');
    const std::string_view suffix = std::string_view(rule.identifier).substr(allow ? 6 : 5);
    return spelled == suffix ? named.front() : std::string();
}

TEST(OrderedTextMap, IteratesInByteOrderAndHandsBackReplacedValues) {
    OrderedTextMap<int> map;
    for (const char* key : {"core:app", "a_", "\xC3\xA9", "core", "Z", "a", "a-", "z"}) {
        EXPECT_FALSE(map.insert(key, 1).has_value()) << key;
    }
    std::vector<std::string> order;
    for (const auto& [key, value] : map) {
        order.push_back(key);
    }
    // "-" (0x2D) < "Z" (0x5A) < "_" (0x5F) < letters; a byte above 0x7F sorts after ASCII; a
    // prefix comes before its longer forms.
    EXPECT_EQ(order, (std::vector<std::string>{"Z", "a", "a-", "a_", "core", "core:app", "z",
                                                "\xC3\xA9"}));

    const std::string longKey = "a-key-long-enough-to-live-on-the-heap";
    map.insert(longKey, 7);
    const char* storedKey = std::prev(map.end())->first.data();
    const auto previous = map.insert(longKey, 8);
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(*previous, 7);
    EXPECT_EQ(*map.find(longKey), 8);
    EXPECT_EQ(map.size(), 9u);
    EXPECT_EQ(std::prev(map.end())->first.data(), storedKey) << "the stored key stays";
    EXPECT_EQ(map.find("core:"), nullptr);
    EXPECT_EQ(map.find("corf"), nullptr);
}

TEST(PermissionCatalogue, InsertingAPresentOwnerReplacesItsManifestAndHandsItBack) {
    PermissionCatalogue built = buildPermissionCatalogue();
    const auto previous = built.insert("core:app", PermissionManifest{});
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(previous->rules.size(), 30u);
    EXPECT_EQ(built.size(), 10u);
    EXPECT_TRUE(built.find("core:app")->rules.empty());
}

struct OwnerCase {
    std::string_view owner;
    std::size_t commands;
    std::size_t defaultMembers;
    // Rules at positions 0, commands - 1, commands and 2 * commands - 1 in key order.
    std::string_view firstAllow, lastAllow, firstDeny, lastDeny;
    std::string_view firstMember, lastMember;
    std::size_t spotIndex;  // a member whose place the stored order fixes
    std::string_view spotMember;
    std::string_view notMember;  // an allow rule of the owner that no set names
};

const OwnerCase ownerCases[] = {
    {"core", 0, 9, {}, {}, {}, {}, "core:path:default", "core:tray:default", 3,
     "core:webview:default", {}},
    {"core:app", 15, 8, "allow-app-hide", "allow-version", "deny-app-hide", "deny-version",
     "allow-version", "allow-supports-multiple-windows", 2, "allow-vane-version",
     "allow-set-dock-visibility"},
    {"core:event", 4, 4, "allow-emit", "allow-unlisten", "deny-emit", "deny-unlisten",
     "allow-listen", "allow-emit-to", 1, "allow-unlisten", {}},
    {"core:image", 5, 5, "allow-from-bytes", "allow-size", "deny-from-bytes", "deny-size",
     "allow-new", "allow-size", 1, "allow-from-bytes", {}},
    {"core:menu", 22, 22, "allow-append", "allow-text", "deny-append", "deny-text", "allow-new",
     "allow-set-icon", 17, "allow-set-as-windows-menu-for-nsapp", {}},
    {"core:path", 8, 8, "allow-basename", "allow-resolve-directory", "deny-basename",
     "deny-resolve-directory", "allow-resolve-directory", "allow-is-absolute", 1,
     "allow-resolve", {}},
    {"core:resources", 1, 1, "allow-close", "allow-close", "deny-close", "deny-close",
     "allow-close", "allow-close", 0, "allow-close", {}},
    {"core:tray", 12, 12, "allow-get-by-id", "allow-set-visible", "deny-get-by-id",
     "deny-set-visible", "allow-new", "allow-set-show-menu-on-left-click", 1, "allow-get-by-id",
     {}},
    {"core:webview", 18, 4, "allow-clear-all-browsing-data", "allow-webview-size",
     "deny-clear-all-browsing-data", "deny-webview-size", "allow-get-all-webviews",
     "allow-internal-toggle-devtools", 2, "allow-webview-size", "allow-set-webview-size"},
    {"core:window", 78, 28, "allow-activity-name", "allow-unminimize", "deny-activity-name",
     "deny-unminimize", "allow-get-all-windows", "allow-internal-toggle-maximize", 17,
     "allow-title", "allow-toggle-maximize"},
};

TEST(PermissionCatalogue, HoldsTheTenOwnersInKeyOrder) {
    std::vector<std::string_view> owners;
    for (const auto& [owner, manifest] : catalogue()) {
        owners.push_back(owner);
    }
    std::vector<std::string_view> expected;
    for (const OwnerCase& c : ownerCases) {
        expected.push_back(c.owner);
    }
    EXPECT_EQ(owners, expected);
    EXPECT_EQ(catalogue().capacity(), 10u);
}

TEST(PermissionCatalogue, EachOwnerHasItsRulesAndDefaultSet) {
    for (const OwnerCase& c : ownerCases) {
        SCOPED_TRACE(c.owner);
        const PermissionManifest& manifest = manifestOf(c.owner);
        EXPECT_TRUE(manifest.groups.empty());
        EXPECT_FALSE(manifest.globalScopeSchema.has_value());
        EXPECT_FALSE(manifest.rules.contains("default"));

        ASSERT_EQ(manifest.rules.size(), 2 * c.commands);
        EXPECT_EQ(manifest.rules.capacity(), manifest.rules.size());
        const auto keys = ruleKeys(manifest);
        if (c.commands > 0) {
            EXPECT_EQ(keys[0], c.firstAllow);
            EXPECT_EQ(keys[c.commands - 1], c.lastAllow);
            EXPECT_EQ(keys[c.commands], c.firstDeny);
            EXPECT_EQ(keys.back(), c.lastDeny);
        }
        // Texts are made at their final size: no spare room beyond the in-place buffer.
        const std::size_t shortTextCapacity = std::string().capacity();
        std::set<std::string> allowed;
        for (const auto& [key, rule] : manifest.rules) {
            EXPECT_EQ(key, rule.identifier);
            const std::string command = commandOfRule(rule);
            EXPECT_FALSE(command.empty()) << key << " is not in one of the two rule shapes";
            EXPECT_EQ(rule.allowedCommands.capacity() + rule.deniedCommands.capacity(), 1u) << key;
            EXPECT_EQ(key.capacity(), std::max(key.size(), shortTextCapacity)) << key;
            EXPECT_EQ(rule.identifier.capacity(), key.capacity()) << key;
            if (key.starts_with("allow-")) {
                allowed.insert(command);
                EXPECT_TRUE(manifest.rules.contains("deny-" + key.substr(6))) << key;
            }
        }
        EXPECT_EQ(allowed.size(), c.commands) << "one allow and one deny rule per command";

        ASSERT_TRUE(manifest.defaultGroup.has_value());
        const PermissionGroup& group = *manifest.defaultGroup;
        EXPECT_EQ(group.identifier, "default");
        EXPECT_TRUE(group.description.empty());
        ASSERT_EQ(group.members.size(), c.defaultMembers);
        EXPECT_EQ(group.members.capacity(), c.defaultMembers);
        EXPECT_EQ(group.members.front(), c.firstMember);
        EXPECT_EQ(group.members.back(), c.lastMember);
        EXPECT_EQ(group.members[c.spotIndex], c.spotMember);
        EXPECT_EQ(std::set<std::string>(group.members.begin(), group.members.end()).size(),
                  group.members.size())
            << "no member twice";
        if (c.owner != "core") {
            for (const std::string& member : group.members) {
                EXPECT_TRUE(member.starts_with("allow-") && manifest.rules.contains(member))
                    << member << " is not an allow rule of its owner";
            }
        }
        if (!c.notMember.empty()) {
            EXPECT_TRUE(manifest.rules.contains(c.notMember));
            EXPECT_EQ(std::count(group.members.begin(), group.members.end(), c.notMember), 0);
        }
    }
}

TEST(PermissionCatalogue, CoreGroupsTheOtherDefaultSetsInStoredOrder) {
    const PermissionManifest& core = manifestOf("core");
    EXPECT_TRUE(core.rules.empty());
    EXPECT_EQ(core.defaultGroup->members,
              (std::vector<std::string>{"core:path:default", "core:event:default",
                                        "core:window:default", "core:webview:default",
                                        "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default",
                                        "core:tray:default"}));
}

TEST(PermissionCatalogue, TotalsAndTexts) {
    std::size_t rules = 0;
    std::size_t members = 0;
    std::size_t longest = 0;
    std::map<std::string, std::vector<std::string>> ownersByCommand;
    const auto wellFormed = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char ch) {
            return (ch >= 'a' && ch <= 'z') || ch == '_' || ch == '-' || ch == ':';
        });
    };
    for (const auto& [owner, manifest] : catalogue()) {
        EXPECT_TRUE(wellFormed(owner)) << owner;
        rules += manifest.rules.size();
        members += manifest.defaultGroup->members.size();
        for (const std::string& member : manifest.defaultGroup->members) {
            EXPECT_TRUE(wellFormed(member)) << member;
        }
        for (const auto& [key, rule] : manifest.rules) {
            longest = std::max(longest, key.size());
            for (const std::string& command : rule.allowedCommands) {
                EXPECT_TRUE(wellFormed(command)) << command;
                ownersByCommand[command].push_back(owner);
            }
        }
    }
    EXPECT_EQ(rules, 326u);
    EXPECT_EQ(rules / 2, 163u);
    EXPECT_EQ(members, 101u);
    EXPECT_EQ(ownersByCommand.size(), 155u);
    EXPECT_EQ(longest, 35u);

    // The command names that stand under more than one owner, each owner with rules of its own.
    std::map<std::string, std::vector<std::string>> shared;
    for (const auto& [command, owners] : ownersByCommand) {
        if (owners.size() > 1) {
            shared.emplace(command, owners);
        }
    }
    const std::map<std::string, std::vector<std::string>> expected{
        {"close", {"core:resources", "core:window"}},
        {"is_enabled", {"core:menu", "core:window"}},
        {"new", {"core:image", "core:menu", "core:tray"}},
        {"set_enabled", {"core:menu", "core:window"}},
        {"set_icon", {"core:menu", "core:tray", "core:window"}},
        {"set_title", {"core:tray", "core:window"}},
    };
    EXPECT_EQ(shared, expected);
}

TEST(PermissionCatalogue, HyphenAndPrefixesOrderTheRules) {
    struct Adjacent {
        std::string_view owner, earlier, next;
    };
    const Adjacent cases[] = {
        {"core:window", "allow-set-max-size", "allow-set-maximizable"},
        {"core:window", "allow-set-min-size", "allow-set-minimizable"},
        {"core:window", "allow-set-focus", "allow-set-focusable"},
        {"core:window", "allow-set-size", "allow-set-size-constraints"},
        {"core:window", "allow-set-title", "allow-set-title-bar-style"},
        {"core:path", "allow-resolve", "allow-resolve-directory"},
        {"core:path", "deny-resolve", "deny-resolve-directory"},
        {"core:menu", "allow-remove", "allow-remove-at"},
        {"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
        {"core:webview", "allow-create-webview", "allow-create-webview-window"},
        {"core:webview", "allow-webview-show", "allow-webview-size"},
        {"core:tray", "allow-set-icon", "allow-set-icon-as-template"},
        {"core:tray", "allow-set-icon-as-template", "allow-set-icon-with-as-template"},
        {"core:tray", "allow-set-temp-dir-path", "allow-set-title"},
        {"core:tray", "allow-set-title", "allow-set-tooltip"},
        {"core:app", "allow-remove-data-store", "allow-remove-listener"},
        {"core:app", "allow-set-app-theme", "allow-set-dock-visibility"},
        {"core:app", "allow-supports-multiple-windows", "allow-vane-version"},
        {"core:app", "allow-vane-version", "allow-version"},
    };
    for (const Adjacent& c : cases) {
        const auto keys = ruleKeys(manifestOf(c.owner));
        const auto at = std::find(keys.begin(), keys.end(), c.earlier);
        ASSERT_NE(at, keys.end()) << c.earlier;
        ASSERT_NE(std::next(at), keys.end()) << c.earlier;
        EXPECT_EQ(*std::next(at), c.next) << c.owner << ": after " << c.earlier;
    }
    const PermissionRule* version = manifestOf("core:app").rules.find("deny-vane-version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->deniedCommands, std::vector<std::string>{"vane_version"});
}

}  // namespace
}  // namespace quorvane

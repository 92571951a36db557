#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "access/permission_catalogue.hpp"
#include "base/ordered_text_map.hpp"
#include "support/catalogue_text.hpp"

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

// Every owner as the catalogue must hold it, written out apart from the builder: its commands in
// ascending byte order of their names, and the members of its default set in their stored
// order. "vane_version" is the command that reports the window shell's own version.
struct OwnerTable {
    std::string owner;
    std::vector<std::string> commands;
    std::vector<std::string> defaultMembers;
};

// Kept as written (sorted name lists, packed).
// clang-format off
const OwnerTable ownerTables[] = {
    {"core",
     {},
     {
         "core:path:default", "core:event:default", "core:window:default", "core:webview:default",
         "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
         "core:tray:default",
     }},
    {"core:app",
     {
         "app_hide", "app_show", "bundle_type", "default_window_icon",
         "fetch_data_store_identifiers", "identifier", "name", "register_listener",
         "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
         "supports_multiple_windows", "vane_version", "version",
     },
     {
         "allow-version", "allow-name", "allow-vane-version", "allow-identifier",
         "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
         "allow-supports-multiple-windows",
     }},
    {"core:event",
     {
         "emit", "emit_to", "listen", "unlisten",
     },
     {
         "allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to",
     }},
    {"core:image",
     {
         "from_bytes", "from_path", "new", "rgba", "size",
     },
     {
         "allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size",
     }},
    {"core:menu",
     {
         "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
         "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
         "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
         "set_checked", "set_enabled", "set_icon", "set_text", "text",
     },
     {
         "allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove",
         "allow-remove-at", "allow-items", "allow-get", "allow-popup", "allow-create-default",
         "allow-set-as-app-menu", "allow-set-as-window-menu", "allow-text", "allow-set-text",
         "allow-is-enabled", "allow-set-enabled", "allow-set-accelerator",
         "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp",
         "allow-is-checked", "allow-set-checked", "allow-set-icon",
     }},
    {"core:path",
     {
         "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
         "resolve_directory",
     },
     {
         "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
         "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute",
     }},
    {"core:resources",
     {
         "close",
     },
     {
         "allow-close",
     }},
    {"core:tray",
     {
         "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
         "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
         "set_temp_dir_path", "set_title", "set_tooltip", "set_visible",
     },
     {
         "allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
         "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
         "allow-set-icon-as-template", "allow-set-icon-with-as-template",
         "allow-set-show-menu-on-left-click",
     }},
    {"core:webview",
     {
         "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
         "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
         "set_webview_background_color", "set_webview_focus", "set_webview_position",
         "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
         "webview_position", "webview_show", "webview_size",
     },
     {
         "allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
         "allow-internal-toggle-devtools",
     }},
    {"core:window",
     {
         "activity_name", "available_monitors", "center", "close", "create", "current_monitor",
         "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
         "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
         "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
         "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize", "minimize",
         "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
         "request_user_attention", "scale_factor", "scene_identifier", "set_always_on_bottom",
         "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label",
         "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
         "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects",
         "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
         "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
         "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
         "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
         "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
         "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
         "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize", "unminimize",
     },
     {
         "allow-get-all-windows", "allow-scale-factor", "allow-inner-position",
         "allow-outer-position", "allow-inner-size", "allow-outer-size", "allow-is-fullscreen",
         "allow-is-minimized", "allow-is-maximized", "allow-is-focused", "allow-is-decorated",
         "allow-is-resizable", "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable",
         "allow-is-visible", "allow-is-enabled", "allow-title", "allow-current-monitor",
         "allow-primary-monitor", "allow-monitor-from-point", "allow-available-monitors",
         "allow-cursor-position", "allow-theme", "allow-is-always-on-top", "allow-activity-name",
         "allow-scene-identifier", "allow-internal-toggle-maximize",
     }},
};
// clang-format on

// The entry that the naming rule gives for one rule of `command`: allowing or denying it alone.
std::string namedEntryText(RuleKind kind, const std::string& command) {
    const std::string identifier = ruleIdentifier(kind, command);
    const bool allow = kind == RuleKind::Allow;
    return identifier + " {" + identifier + ", allows" + (allow ? " " + command : "") + ", denies" +
           (allow ? "" : " " + command) + "}";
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

    // Inserting a present key, the first, one in the middle or the last, hands back the value
    // that it held and keeps the stored key text (a heap text here, so that a key replaced by the
    // offered one would show in its address).
    const std::string longKey = "\xC3\xA9-a-key-long-enough-to-live-on-the-heap";  // sorts last
    EXPECT_FALSE(map.insert(longKey, 1).has_value());
    const auto storedKey = [&map](const std::string& key) {
        const auto at = std::find_if(map.begin(), map.end(),
                                     [&key](const auto& entry) { return entry.first == key; });
        return at == map.end() ? nullptr : at->first.data();
    };
    for (const std::string& key : {std::string("Z"), std::string("core"), longKey}) {
        const char* before = storedKey(key);
        const auto previous = map.insert(key, 8);
        ASSERT_TRUE(previous.has_value()) << key;
        EXPECT_EQ(*previous, 1) << key;
        EXPECT_EQ(*map.find(key), 8) << key;
        EXPECT_EQ(map.size(), 9u) << key;
        EXPECT_EQ(storedKey(key), before) << key << ": the stored key stays";
    }
    EXPECT_EQ(std::prev(map.end())->first, longKey);
    EXPECT_EQ(map.find("core:"), nullptr);
    EXPECT_EQ(map.find("corf"), nullptr);
}

TEST(RuleIdentifier, PrefixesTheCommandWithEveryUnderscoreAHyphen) {
    struct Case {
        std::string_view command, allow, deny;
    };
    const Case cases[] = {
        {"close", "allow-close", "deny-close"},
        {"set_title", "allow-set-title", "deny-set-title"},
        {"set_as_help_menu_for_nsapp", "allow-set-as-help-menu-for-nsapp",
         "deny-set-as-help-menu-for-nsapp"},
        {"set_visible_on_all_workspaces", "allow-set-visible-on-all-workspaces",
         "deny-set-visible-on-all-workspaces"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruleIdentifier(RuleKind::Allow, c.command), c.allow);
        EXPECT_EQ(ruleIdentifier(RuleKind::Deny, c.command), c.deny);
    }
}

TEST(PermissionCatalogue, HoldsTheTenOwnersInKeyOrder) {
    std::vector<std::string> owners;
    for (const auto& [owner, manifest] : catalogue()) {
        owners.push_back(owner);
        EXPECT_EQ(catalogue().find(owner), &manifest) << owner;
    }
    std::vector<std::string> expected;
    for (const OwnerTable& table : ownerTables) {
        expected.push_back(table.owner);
    }
    EXPECT_EQ(owners, expected);
}

TEST(PermissionCatalogue, EachDefaultSetHoldsItsWholeMemberListInStoredOrder) {
    for (const OwnerTable& table : ownerTables) {
        SCOPED_TRACE(table.owner);
        const PermissionManifest& manifest = manifestOf(table.owner);
        ASSERT_TRUE(manifest.defaultGroup.has_value());
        EXPECT_EQ(manifest.defaultGroup->identifier, "default");
        EXPECT_EQ(manifest.defaultGroup->description, "");
        test::expectSameList(manifest.defaultGroup->members, table.defaultMembers);
        EXPECT_TRUE(manifest.groups.empty());
        EXPECT_FALSE(manifest.globalScopeSchema.has_value());
    }
}

// Each owner's rule map, compared whole: the allow rule of every command in command order, then
// the deny rule of every command in the same order, each naming its one command and carrying
// nothing else. Lookups find each of them, and nothing of another owner's or the set's name.
TEST(PermissionCatalogue, EachOwnerHasTheAllowThenTheDenyRuleOfEveryCommand) {
    std::set<std::string> everyIdentifier;
    for (const auto& [owner, manifest] : catalogue()) {
        for (const auto& [key, rule] : manifest.rules) {
            everyIdentifier.insert(key);
        }
    }
    for (const OwnerTable& table : ownerTables) {
        SCOPED_TRACE(table.owner);
        const PermissionManifest& manifest = manifestOf(table.owner);
        std::vector<std::string> expected;
        for (const RuleKind kind : {RuleKind::Allow, RuleKind::Deny}) {
            for (const std::string& command : table.commands) {
                expected.push_back(namedEntryText(kind, command));
            }
        }
        std::vector<std::string> entries;
        for (const auto& [key, rule] : manifest.rules) {
            entries.push_back(test::ruleEntryText(key, rule));
        }
        test::expectSameList(entries, expected);

        std::set<std::string> own;
        for (const std::string& command : table.commands) {
            for (const RuleKind kind : {RuleKind::Allow, RuleKind::Deny}) {
                const std::string identifier = ruleIdentifier(kind, command);
                const PermissionRule* rule = manifest.rules.find(identifier);
                ASSERT_NE(rule, nullptr) << identifier;
                EXPECT_EQ(rule->identifier, identifier);
                own.insert(identifier);
            }
        }
        for (const std::string& identifier : everyIdentifier) {
            if (!own.contains(identifier)) {
                EXPECT_EQ(manifest.rules.find(identifier), nullptr) << identifier;
            }
        }
        EXPECT_EQ(manifest.rules.find("default"), nullptr);
    }
}

TEST(PermissionCatalogue, DefaultSetsNameOnlyAllowRulesOfTheirOwnerOrTheOtherOwnersSets) {
    std::set<std::string> otherOwnersSets;
    for (const OwnerTable& table : ownerTables) {
        const auto& members = manifestOf(table.owner).defaultGroup->members;
        EXPECT_EQ(std::set<std::string>(members.begin(), members.end()).size(), members.size())
            << table.owner << ": no member twice";
        if (table.owner == "core") {
            continue;
        }
        otherOwnersSets.insert(table.owner + ":default");
        for (const std::string& member : members) {
            EXPECT_TRUE(member.starts_with("allow-") &&
                        manifestOf(table.owner).rules.contains(member))
                << table.owner << ": " << member << " is not one of its allow rules";
        }
    }
    // "core" lists the full identifiers, "<owner>:default", of the nine other default sets.
    const auto& coreMembers = manifestOf("core").defaultGroup->members;
    EXPECT_EQ(std::set<std::string>(coreMembers.begin(), coreMembers.end()), otherOwnersSets);
}

TEST(PermissionCatalogue, TotalsAndTexts) {
    std::size_t commands = 0;
    std::size_t rules = 0;
    std::size_t members = 0;
    std::size_t longest = 0;
    std::map<std::string, std::vector<std::string>> ownersByCommand;
    const auto wellFormed = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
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
        std::set<std::string> named;
        for (const auto& [key, rule] : manifest.rules) {
            EXPECT_TRUE(wellFormed(key)) << key;
            longest = std::max(longest, key.size());
            for (const auto* list : {&rule.allowedCommands, &rule.deniedCommands}) {
                for (const std::string& command : *list) {
                    EXPECT_TRUE(wellFormed(command)) << command;
                    if (named.insert(command).second) {
                        ownersByCommand[command].push_back(owner);
                    }
                }
            }
        }
        commands += named.size();
    }
    EXPECT_EQ(commands, 163u);
    EXPECT_EQ(rules, 326u);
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

TEST(PermissionCatalogue, InsertingAPresentOwnerReplacesItsManifestAndHandsItBack) {
    PermissionCatalogue built = buildPermissionCatalogue();
    const auto previous = built.insert("core:app", PermissionManifest{});
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(ruleKeys(*previous), ruleKeys(manifestOf("core:app")));
    EXPECT_EQ(previous->defaultGroup->members, manifestOf("core:app").defaultGroup->members);
    EXPECT_EQ(built.size(), 10u);
    EXPECT_TRUE(built.find("core:app")->rules.empty());
    EXPECT_FALSE(built.find("core:app")->defaultGroup.has_value());
}

}  // namespace
}  // namespace quorvane

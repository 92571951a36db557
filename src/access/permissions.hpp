#pragma once
// The permission records of the shell's page-invocable commands, grouped by owner.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ordered_text_map.hpp"

namespace quorvane {

// A named set of permissions. `members` keep their stored order.
struct PermissionGroup {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;
};

// One permission: the commands it allows and denies, by name.
struct PermissionRule {
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> allowedCommands;
    std::vector<std::string> deniedCommands;
    std::optional<std::vector<nlohmann::json>> allowedScopes;
    std::optional<std::vector<nlohmann::json>> deniedScopes;
    std::optional<std::vector<std::uint8_t>> platforms;
    std::optional<std::uint64_t> version;  // never 0 when present
};

// One owner's permissions.
struct PermissionManifest {
    std::optional<PermissionGroup> defaultGroup;
    OrderedTextMap<PermissionRule> rules;
    OrderedTextMap<PermissionGroup> groups;
    std::optional<nlohmann::json> globalScopeSchema;
};

// Owner identifier ("core", "core:window", ...) to that owner's manifest.
using PermissionCatalogue = OrderedTextMap<PermissionManifest>;

enum class RuleKind { Allow, Deny };

// The name of a command's rule: "allow-" or "deny-", then the command name with every "_"
// replaced by "-" ("set_title" gives "allow-set-title"). The text is made at its final size.
std::string ruleIdentifier(RuleKind kind, std::string_view command);

}  // namespace quorvane

#pragma once
// The shell's built-in command groups and how a page's command reaches its answer. GTK-free.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/seeded_hash_map.hpp"
#include "shell/core/bridge_decision.hpp"

namespace vane {

// The group of the window commands, among them those that the page script sends for a drag
// region.
inline constexpr std::string_view windowGroupName = "window";

// What the page's pending call settles with: a value, or an error text.
struct Resolved {
    nlohmann::json value;
};
struct Rejected {
    std::string text;
};
using Answer = std::variant<Resolved, Rejected>;

class CommandGroup {
public:
    virtual ~CommandGroup() = default;

    virtual std::string_view name() const = 0;
    // Takes the plug-in settings stored under the group's name (null when there are none).
    virtual void initialise(const nlohmann::json& settings) = 0;
    // Runs `command` of this group; nothing when the group has no such command.
    virtual std::optional<Answer> call(
        std::string_view command, const nlohmann::json& args,
        std::span<const quorvane::AccessEntry* const> entries) const = 0;
};

// The groups in the order in which they were registered and initialised.
class CommandGroups {
public:
    // Path, event, window, web view, app, resources, image and menu, then the internal channel
    // group. Each is initialised with the value stored under its name in `pluginSettings`.
    static CommandGroups builtIn(const quorvane::SeededHashMap<nlohmann::json>& pluginSettings);

    const CommandGroup* find(std::string_view name) const;
    std::vector<std::string_view> names() const;

private:
    std::vector<std::unique_ptr<CommandGroup>> groups_;
};

// The answer to a decided message: a refusal or not-found text, or what the command's group
// answers; nothing for a dropped message, which is left as it is. The texts are moved out of
// the decision.
std::optional<Answer> answerFor(DecidedMessage&& decided, const CommandGroups& groups);

}  // namespace vane

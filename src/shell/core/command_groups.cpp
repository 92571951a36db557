#include "shell/core/command_groups.hpp"

#include <array>

namespace vane {
namespace {

// A group of the shell's platform commands. This program grants none of them, so no body is
// built in: every command of the group is "not found" should a grant ever reach it.
class PlatformGroup final : public CommandGroup {
public:
    explicit PlatformGroup(std::string_view name) : name_(name) {}

    std::string_view name() const override { return name_; }
    void initialise(const nlohmann::json&) override {}
    std::optional<Answer> call(std::string_view, const nlohmann::json&,
                               std::span<const quorvane::AccessEntry* const>) const override {
        return std::nullopt;
    }

private:
    std::string_view name_;
};

// The data channels by which commands hand large results to a page. No command of this program
// opens one, so a fetch names a channel that does not exist.
class ChannelGroup final : public CommandGroup {
public:
    std::string_view name() const override { return channelGroupName; }
    void initialise(const nlohmann::json&) override {}
    std::optional<Answer> call(std::string_view command, const nlohmann::json& args,
                               std::span<const quorvane::AccessEntry* const>) const override {
        if (command != channelFetchName) return std::nullopt;
        const nlohmann::json* id = args.is_object() && args.contains("id") ? &args["id"] : nullptr;
        if (id == nullptr || !id->is_number_unsigned()) {
            return Rejected{"data channel id must be an unsigned integer"};
        }
        return Rejected{"data channel " + std::to_string(id->get<std::uint64_t>()) + " not found"};
    }
};

}  // namespace

CommandGroups CommandGroups::builtIn(
    const quorvane::SeededHashMap<nlohmann::json>& pluginSettings) {
    static constexpr std::array<std::string_view, 8> platformGroups = {
        "path", "event", windowGroupName, "webview", "app", "resources", "image", "menu"};
    CommandGroups groups;
    groups.groups_.reserve(platformGroups.size() + 1);
    for (std::string_view name : platformGroups) {
        groups.groups_.push_back(std::make_unique<PlatformGroup>(name));
    }
    groups.groups_.push_back(std::make_unique<ChannelGroup>());
    for (const auto& group : groups.groups_) {
        auto settings = pluginSettings.find(group->name());
        group->initialise(settings == pluginSettings.end() ? nlohmann::json() : settings->second);
    }
    return groups;
}

const CommandGroup* CommandGroups::find(std::string_view name) const {
    for (const auto& group : groups_) {
        if (group->name() == name) return group.get();
    }
    return nullptr;
}

std::vector<std::string_view> CommandGroups::names() const {
    std::vector<std::string_view> names;
    for (const auto& group : groups_) names.push_back(group->name());
    return names;
}

std::optional<Answer> answerFor(DecidedMessage&& decided, const CommandGroups& groups) {
    struct Visitor {
        const DecidedMessage& decided;
        const CommandGroups& groups;

        std::optional<Answer> operator()(Dropped&) const { return std::nullopt; }
        std::optional<Answer> operator()(Refused& refused) const {
            return Rejected{std::move(refused.text)};
        }
        std::optional<Answer> operator()(NotFound& notFound) const {
            return Rejected{std::move(notFound.text)};
        }
        std::optional<Answer> operator()(Exempt&) const {
            return callGroup(channelGroupName, channelFetchName, {});
        }
        std::optional<Answer> operator()(Allowed& allowed) const {
            return callGroup(allowed.group, allowed.command, allowed.entries);
        }

        // The group's answer; "not found" when there is no such group or it takes nothing.
        Answer callGroup(std::string_view name, std::string_view command,
                         std::span<const quorvane::AccessEntry* const> entries) const {
            const CommandGroup* group = groups.find(name);
            std::optional<Answer> answer;
            if (group != nullptr) answer = group->call(command, decided.args, entries);
            return answer ? std::move(*answer) : Rejected{notFoundText(decided.command)};
        }
    };
    return std::visit(Visitor{decided, groups}, decided.decision);
}

}  // namespace vane

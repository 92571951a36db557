#pragma once
// What the shell does with a command that a page sends through its bridge. GTK-free.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "asset_origin.hpp"
#include "command_authority.hpp"

namespace vane {

inline constexpr std::string_view groupCommandPrefix = "plugin:";
// The command by which a page collects the data of the shell's data channels; the authority is
// not asked about it.
inline constexpr std::string_view channelFetchCommand = "plugin:__vane_channel__|fetch";

// A page is local only when its address is on the asset origin (see assetRequestPath); every
// other page, the hosted panel among them, is remote.
quorvane::PageOrigin::Kind classifyPage(std::string_view pageUrl);

// The page that sent a command: its window, its web view and its address.
struct PageContext {
    std::string_view windowLabel;
    std::string_view webviewLabel;
    std::string_view url;
};

// The message is not {command: string, key: string, args} with the run's key: it gets no answer
// at all, and `reason` is one line for standard error (it never holds the key).
struct Dropped {
    std::string reason;
};
// The authority does not grant the command; the page's call fails with `text`.
struct Refused {
    std::string text;
};
// The command runs, but nothing takes it; the page's call fails with `text`.
struct NotFound {
    std::string text;
};
// The channel-data fetch, handed to the channel group without asking the authority.
struct Exempt {};
// A group command that the authority grants, with the entries that grant it.
struct Allowed {
    std::string group;
    std::string command;
    std::vector<const quorvane::AccessEntry*> entries;
};

using Decision = std::variant<Dropped, Refused, NotFound, Exempt, Allowed>;

struct DecidedMessage {
    Decision decision;
    std::string command;  // as the page sent it (empty for a dropped message)
    nlohmann::json args;  // the message's arguments, for a command that runs
};

// Decides about one message (the JSON text of what the page posted), in this order: classify
// the page; drop a message without the run's key; resolve the command with the authority; a
// "plugin:" command belongs to a group, any other to the application; refuse what the
// authority's answer decides and does not grant (the channel fetch excepted); otherwise the
// command runs: a group command goes to its group, an application command to the application's
// handler, which takes none.
DecidedMessage decideMessage(std::string_view messageJson, std::string_view runKey,
                             const PageContext& page, const quorvane::CommandAuthority& authority);

std::string refusalText(std::string_view command);
std::string notFoundText(std::string_view command);

}  // namespace vane

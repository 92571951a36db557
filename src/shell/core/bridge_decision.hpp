#pragma once
// What the shell does with a command that a page sends through its bridge. GTK-free.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/command_authority.hpp"
#include "base/joined_text.hpp"
#include "shell/core/asset_origin.hpp"

namespace vane {

// A page names a command of a group as "plugin:<group>|<command>".
inline constexpr std::string_view groupCommandPrefix = "plugin:";
inline constexpr std::string_view groupCommandSeparator = "|";
// The group of the shell's data channels and its one command.
inline constexpr std::string_view channelGroupName = "__vane_channel__";
inline constexpr std::string_view channelFetchName = "fetch";
// The command by which a page collects the data of the shell's data channels; the authority is
// not asked about it.
inline constexpr std::string_view channelFetchCommand =
    quorvane::joinedText<groupCommandPrefix, channelGroupName, groupCommandSeparator,
                         channelFetchName>;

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
    std::string command;  // as the page sent it, for a command that runs (else empty)
    nlohmann::json args;  // the message's arguments, for a command that runs
};

// What the decision asks of a page's message, in the order in which it asks: whether it is an
// object, its "key" (as text, and only when it is no longer than the run's key), its "command",
// whether it has "args", and those as data only for a command that runs. Whatever is not asked
// for is never converted, so a message costs what its answer needs.
class MessageView {
public:
    // A plain object (an array is none).
    virtual bool isObject() const = 0;
    // The member's text (UTF-8, NUL bytes kept, a lone surrogate as U+FFFD) when it is a string
    // of at most `maxBytes` bytes; nothing when it is absent, no string or longer. The text
    // stays valid as long as the view.
    virtual std::optional<std::string_view> text(std::string_view member,
                                                 std::size_t maxBytes) const = 0;
    // Whether the member is there with a value (undefined counts as absent).
    virtual bool has(std::string_view member) const = 0;
    // The member as JSON data; null when it cannot be read as JSON.
    virtual nlohmann::json data(std::string_view member) const = 0;

protected:
    ~MessageView() = default;
};

// Decides about one message, in this order: drop a message that is not an object or lacks the
// run's key (compared first, before anything else of it is read); drop one without a string
// command and arguments; resolve the command with the authority for the page; a "plugin:"
// command belongs to a group, any other to the application; refuse what the authority's answer
// decides and does not grant (the channel fetch excepted); otherwise the command runs: a group
// command goes to its group, an application command to the application's handler, which takes
// none. The arguments are read only for a command that runs.
DecidedMessage decideMessage(const MessageView& message, std::string_view runKey,
                             const PageContext& page, const quorvane::CommandAuthority& authority);

// JSON text parsed as a page's JSON serialisation writes it: a lone surrogate's escape (which
// the JSON grammar refuses) reads as U+FFFD. Discarded when it is not JSON.
nlohmann::json parsePageJson(std::string_view json);

// How many UTF-16 code units the UTF-8 text `utf8` stands for.
std::size_t utf16Length(std::string_view utf8);

std::string refusalText(std::string_view command);
std::string notFoundText(std::string_view command);

}  // namespace vane

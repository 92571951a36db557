#include "bridge_decision.hpp"

#include <optional>

#include "ascii.hpp"

namespace vane {
namespace {

// Compares without an early exit, so the time taken does not tell how much of a guess was right.
bool sameKey(std::string_view given, std::string_view expected) {
    if (given.size() != expected.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    }
    return difference == 0;
}

// The UTF-16 code unit of the escape "\uXXXX" at `at`, or -1.
long escapedUnit(std::string_view json, std::size_t at) {
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = quorvane::hexDigitValue(json[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// A JavaScript string may hold a surrogate that is not half of a pair, and the page's JSON
// serialisation writes it as an escape such as "\ud800"; the JSON parser refuses that text,
// which would leave a keyed call without any answer. Each such escape reads as U+FFFD instead,
// as a lone surrogate does wherever a text becomes UTF-8.
std::string withLoneSurrogatesReplaced(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    std::size_t i = 0;
    while (i < json.size()) {
        if (json[i] != '\\' || i + 1 >= json.size()) {
            out += json[i++];
            continue;
        }
        const long unit = escapedUnit(json, i);
        if (unit < 0xD800 || unit > 0xDFFF) {
            out.append(json.substr(i, 2));  // any other escape, kept whole
            i += 2;
            continue;
        }
        const long next = escapedUnit(json, i + 6);
        if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            out.append(json.substr(i, 12));
            i += 12;
        } else {
            out += "\\ufffd";
            i += 6;
        }
    }
    return out;
}

struct Message {
    std::string command;
    nlohmann::json args;
};

std::variant<Message, Dropped> readMessage(std::string_view json, std::string_view runKey) {
    nlohmann::json message = nlohmann::json::parse(json, nullptr, false);
    if (message.is_discarded()) {
        message = nlohmann::json::parse(withLoneSurrogatesReplaced(json), nullptr, false);
    }
    if (!message.is_object()) {
        return Dropped{"vane: dropped a page message that is not a bridge command"};
    }
    auto key = message.find("key");
    if (key == message.end() || !key->is_string() ||
        !sameKey(key->get_ref<const std::string&>(), runKey)) {
        return Dropped{"vane: dropped a page message whose bridge key does not match this run's"};
    }
    auto command = message.find("command");
    auto args = message.find("args");
    if (command == message.end() || !command->is_string() || args == message.end()) {
        return Dropped{"vane: dropped a page message that is not a bridge command"};
    }
    return Message{command->get<std::string>(), std::move(*args)};
}

// "plugin:<group>|<command>"; nothing when the text has no "|".
std::optional<std::pair<std::string, std::string>> splitGroupCommand(std::string_view command) {
    std::string_view rest = command.substr(groupCommandPrefix.size());
    std::size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    return std::pair{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

}  // namespace

quorvane::PageOrigin::Kind classifyPage(std::string_view pageUrl) {
    return assetRequestPath(pageUrl) ? quorvane::PageOrigin::Kind::Local
                                     : quorvane::PageOrigin::Kind::Remote;
}

std::string refusalText(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::string notFoundText(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

DecidedMessage decideMessage(std::string_view messageJson, std::string_view runKey,
                             const PageContext& page,
                             const quorvane::CommandAuthority& authority) {
    auto read = readMessage(messageJson, runKey);
    if (Dropped* dropped = std::get_if<Dropped>(&read)) return {std::move(*dropped), {}, nullptr};
    Message message = std::get<Message>(std::move(read));
    const std::string& command = message.command;
    auto decided = [&](Decision decision, bool withArgs) {
        return DecidedMessage{std::move(decision), command,
                              withArgs ? std::move(message.args) : nlohmann::json()};
    };
    if (command == channelFetchCommand) return decided(Exempt{}, true);

    // A dropped message and the channel fetch need neither the page's origin nor a grant; the
    // grant is resolved only when the authority decides, as it always does for a group command.
    const quorvane::PageOrigin origin{classifyPage(page.url), std::string(page.url)};
    const bool isGroupCommand = command.starts_with(groupCommandPrefix);
    const bool authorityDecides = isGroupCommand ||
                                  origin.kind == quorvane::PageOrigin::Kind::Remote ||
                                  authority.checksAppCommands();
    std::optional<std::vector<const quorvane::AccessEntry*>> granted;
    if (authorityDecides) {
        granted = authority.resolve(command, page.windowLabel, page.webviewLabel, origin);
        if (!granted) return decided(Refused{refusalText(command)}, false);
    }
    if (!isGroupCommand) {
        // The application's command handler is the shell's default one, which takes nothing.
        return decided(NotFound{notFoundText(command)}, false);
    }
    auto split = splitGroupCommand(command);
    if (!split) return decided(NotFound{notFoundText(command)}, false);
    return decided(Allowed{std::move(split->first), std::move(split->second),
                           std::move(*granted)},
                   true);
}

}  // namespace vane

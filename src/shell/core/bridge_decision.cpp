#include "shell/core/bridge_decision.hpp"

#include <optional>

#include "base/hex.hpp"
#include "base/utf8.hpp"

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

constexpr std::string_view notBridgeCommand =
    "vane: dropped a page message that is not a bridge command";
constexpr std::string_view keyMismatch =
    "vane: dropped a page message whose bridge key does not match this run's";

// "plugin:<group>|<command>"; nothing when the text has no "|".
std::optional<std::pair<std::string, std::string>> splitGroupCommand(std::string_view command) {
    std::string_view rest = command.substr(groupCommandPrefix.size());
    std::size_t bar = rest.find(groupCommandSeparator);
    if (bar == std::string_view::npos) return std::nullopt;
    return std::pair{std::string(rest.substr(0, bar)),
                     std::string(rest.substr(bar + groupCommandSeparator.size()))};
}

}  // namespace

quorvane::PageOrigin::Kind classifyPage(std::string_view pageUrl) {
    return assetRequestPath(pageUrl) ? quorvane::PageOrigin::Kind::Local
                                     : quorvane::PageOrigin::Kind::Remote;
}

namespace {

// "Command <command><end>", made in one allocation: a command may be megabytes long.
std::string commandText(std::string_view command, std::string_view end) {
    constexpr std::string_view start = "Command ";
    std::string text;
    text.reserve(start.size() + command.size() + end.size());
    text.append(start).append(command).append(end);
    return text;
}

}  // namespace

std::string refusalText(std::string_view command) {
    return commandText(command, " not allowed by ACL");
}

std::string notFoundText(std::string_view command) { return commandText(command, " not found"); }

nlohmann::json parsePageJson(std::string_view json) {
    nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    if (value.is_discarded()) {
        value = nlohmann::json::parse(withLoneSurrogatesReplaced(json), nullptr, false);
    }
    return value;
}

std::size_t utf16Length(std::string_view utf8) {
    // One unit for each lead byte, and one more for a lead of four bytes (outside the BMP: a
    // pair).
    const auto unitsOf = [](char c) {
        return static_cast<unsigned char>(!quorvane::isUtf8Continuation(c) +
                                          (static_cast<unsigned char>(c) >= 0xF0U));
    };
    // A block's count fits in a byte (at most 2 × 64), and a loop of fixed length without
    // branches over bytes is one that the compiler turns into vector instructions at -O2: a
    // text of megabytes is counted at memory speed. The rest of the text, byte by byte.
    constexpr std::size_t block = 64;
    std::size_t units = 0;
    std::size_t at = 0;
    for (; utf8.size() - at >= block; at += block) {
        const char* bytes = utf8.data() + at;
        unsigned char blockUnits = 0;
        for (std::size_t i = 0; i < block; ++i) {
            blockUnits = static_cast<unsigned char>(blockUnits + unitsOf(bytes[i]));
        }
        units += blockUnits;
    }
    for (; at < utf8.size(); ++at) units += unitsOf(utf8[at]);
    return units;
}

DecidedMessage decideMessage(const MessageView& message, std::string_view runKey,
                             const PageContext& page, const quorvane::CommandAuthority& authority) {
    const auto dropped = [](std::string_view reason) {
        return DecidedMessage{Dropped{std::string(reason)}, {}, nullptr};
    };
    if (!message.isObject()) return dropped(notBridgeCommand);
    // The key first: a message without it costs nothing more. A longer text is never read.
    const std::optional<std::string_view> key = message.text("key", runKey.size());
    if (!key || !sameKey(*key, runKey)) return dropped(keyMismatch);
    const std::optional<std::string_view> read = message.text("command", std::string::npos);
    if (!read || !message.has("args")) return dropped(notBridgeCommand);
    const std::string_view command = *read;
    // A refusal or a not-found answer carries the command in its text; only a command that runs
    // keeps it, and its arguments, beside the decision.
    auto decided = [&](Decision decision, bool runs) {
        return runs
                   ? DecidedMessage{std::move(decision), std::string(command), message.data("args")}
                   : DecidedMessage{std::move(decision), {}, nullptr};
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
    return decided(Allowed{std::move(split->first), std::move(split->second), std::move(*granted)},
                   true);
}

}  // namespace vane

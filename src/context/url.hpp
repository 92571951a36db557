#pragma once
// Absolute URLs as the context carries them, parsed once with liburiparser.

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane {

// An absolute URL, split into its parts. `text` is the URL as it was given.
struct Url {
    std::string text;
    std::string scheme;  // lower case, without ":"
    std::string userInfo;
    std::string host;
    std::optional<std::uint16_t> port;
    std::string path;    // "/" for "https://host" and "https://host/"
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool operator==(const Url&) const = default;
};

// Why a text is not an absolute URL. `debugForm()` names the kind and the position.
struct UrlParseError {
    enum class Kind { Syntax, NotAbsolute, InvalidPort };
    Kind kind;
    std::size_t position;  // byte offset of the first character that does not fit
    std::string input;

    std::string debugForm() const;
    bool operator==(const UrlParseError&) const = default;
};

using UrlParseResult = std::variant<Url, UrlParseError>;

// Parses `text` as an absolute URL (default options, no base URL).
UrlParseResult parseUrl(std::string_view text);

}  // namespace quorvane

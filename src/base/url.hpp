#pragma once
// Absolute URLs as the context carries them, parsed once with liburiparser.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane {

// An absolute URL (RFC 3986), split into its parts. `text` is the URL exactly as it was given;
// the parts are as written (not percent-decoded), except that scheme and host are lower case.
struct Url {
    std::string text;
    std::string scheme;  // without ":"
    std::string userInfo;
    std::string host;  // an IPv6 or future IP literal keeps its brackets
    std::optional<std::uint16_t> port;
    std::string path;                     // "/" for "https://host" as for "https://host/"
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    bool operator==(const Url&) const = default;
};

// Why a text is not an absolute URL.
struct UrlParseError {
    enum class Kind {
        Syntax,       // not a URI reference at all
        NotAbsolute,  // a relative reference: no scheme
        InvalidPort,  // a port above 65535
        EmptyHost,    // an http or https URL without a host
    };
    Kind kind;
    std::size_t position;  // byte offset of the first byte that does not fit
    std::string input;

    // UrlParseError { kind: Syntax, position: 2, input: "ht tp:" }
    std::string debugForm() const;
    bool operator==(const UrlParseError&) const = default;
};

using UrlParseResult = std::variant<Url, UrlParseError>;

// Parses `text` as an absolute URL (default options, no base URL).
UrlParseResult parseUrl(std::string_view text);

}  // namespace quorvane

#include "base/url.hpp"

#include <uriparser/Uri.h>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"

namespace quorvane {
namespace {

std::string rangeText(const UriTextRangeA& range) {
    if (range.first == nullptr) return {};
    return std::string(range.first, range.afterLast);
}

// Frees what uriparser allocated for a successful parse.
struct UriMembersGuard {
    explicit UriMembersGuard(UriUriA& parsed) : uri(parsed) {}
    UriMembersGuard(const UriMembersGuard&) = delete;
    UriMembersGuard& operator=(const UriMembersGuard&) = delete;
    ~UriMembersGuard() { uriFreeUriMembersA(&uri); }
    UriUriA& uri;
};

const char* kindName(UrlParseError::Kind kind) {
    switch (kind) {
    case UrlParseError::Kind::Syntax: return "Syntax";
    case UrlParseError::Kind::NotAbsolute: return "NotAbsolute";
    case UrlParseError::Kind::InvalidPort: return "InvalidPort";
    case UrlParseError::Kind::EmptyHost: return "EmptyHost";
    }
    return "?";
}

}  // namespace

std::string UrlParseError::debugForm() const {
    return debugStruct("UrlParseError", {{"kind", kindName(kind)},
                                         {"position", std::to_string(position)},
                                         {"input", debugQuoted(input)}});
}

UrlParseResult parseUrl(std::string_view text) {
    const char* const first = text.data();
    const char* const afterLast = text.data() + text.size();
    auto fail = [&](UrlParseError::Kind kind, std::size_t position) {
        return UrlParseError{kind, position, std::string(text)};
    };

    // An empty text is the empty relative reference.
    if (text.empty()) return fail(UrlParseError::Kind::NotAbsolute, 0);

    UriUriA parsed{};
    const char* errorPos = nullptr;
    if (uriParseSingleUriExA(&parsed, first, afterLast, &errorPos) != URI_SUCCESS) {
        // On failure uriparser has already freed what it allocated.
        const std::size_t position =
            errorPos != nullptr && errorPos >= first && errorPos <= afterLast
                ? static_cast<std::size_t>(errorPos - first)
                : 0;
        return fail(UrlParseError::Kind::Syntax, position);
    }
    const UriMembersGuard guard(parsed);
    const UriUriA* const uri = &parsed;
    if (uri->scheme.first == nullptr) return fail(UrlParseError::Kind::NotAbsolute, 0);

    Url url;
    url.text = std::string(text);
    url.scheme = asciiLowered(rangeText(uri->scheme));
    url.userInfo = rangeText(uri->userInfo);
    url.host = asciiLowered(rangeText(uri->hostText));
    if (uri->hostData.ip6 != nullptr || uri->hostData.ipFuture.first != nullptr) {
        url.host = '[' + url.host + ']';
    }

    // The path is joined from its segments: the range of an empty segment (or host) may lie
    // outside the text. With an authority, or written so, it starts with "/" ("https://host"
    // has the path "/").
    const bool hasAuthority = uri->hostText.first != nullptr;
    if (hasAuthority || uri->absolutePath) url.path += '/';
    for (const UriPathSegmentA* segment = uri->pathHead; segment != nullptr;
         segment = segment->next) {
        if (segment != uri->pathHead) url.path += '/';
        url.path += rangeText(segment->text);
    }
    if (uri->query.first != nullptr) url.query = rangeText(uri->query);
    if (uri->fragment.first != nullptr) url.fragment = rangeText(uri->fragment);

    if (uri->portText.first != nullptr && uri->portText.first != uri->portText.afterLast) {
        // uriparser accepts any run of digits as a port.
        unsigned long value = 0;
        for (const char* p = uri->portText.first; p != uri->portText.afterLast; ++p) {
            value = value * 10 + static_cast<unsigned long>(*p - '0');
            if (value > 65535) {
                return fail(UrlParseError::Kind::InvalidPort,
                            static_cast<std::size_t>(uri->portText.first - first));
            }
        }
        url.port = static_cast<std::uint16_t>(value);
    }

    if ((url.scheme == "http" || url.scheme == "https") && url.host.empty()) {
        const std::size_t hostStart = url.scheme.size() + 1 + (hasAuthority ? 2 : 0);
        return fail(UrlParseError::Kind::EmptyHost, hostStart);
    }
    return url;
}

}  // namespace quorvane

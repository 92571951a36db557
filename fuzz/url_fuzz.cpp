// URL parsing and the window URL's classification: never crashes, every part of an accepted URL
// comes from the text, and the kind follows the parse.
#include <string>
#include <variant>

#include "base/url.hpp"
#include "context/window_settings.hpp"
#include "fuzz_input.hpp"

namespace {

using quorvane::AssetPath;
using quorvane::CustomSchemeUrl;
using quorvane::ExternalUrl;
using quorvane::parseUrl;
using quorvane::Url;
using quorvane::UrlParseError;
using quorvane::WindowUrl;
using quorvane::windowUrlFromText;

bool isLowerCase(std::string_view s) {
    for (const char c : s)
        if (c >= 'A' && c <= 'Z') return false;
    return true;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void checkUrl(const Url& url, std::string_view text) {
    FUZZ_CHECK(url.text == text);
    FUZZ_CHECK(!url.scheme.empty());
    FUZZ_CHECK(isLowerCase(url.scheme));
    FUZZ_CHECK(text.size() > url.scheme.size() && text[url.scheme.size()] == ':');
    FUZZ_CHECK(equalsIgnoringCase(text.substr(0, url.scheme.size()), url.scheme));
    FUZZ_CHECK(isLowerCase(url.host) || url.host.front() == '[');
    FUZZ_CHECK(text.find(url.path) != std::string_view::npos);
    if (url.scheme == "http" || url.scheme == "https") FUZZ_CHECK(!url.host.empty());
    if (url.fragment) {
        const std::string tail = "#" + *url.fragment;
        FUZZ_CHECK(text.ends_with(tail));
        FUZZ_CHECK(url.path.find('#') == std::string::npos);
    }
    if (url.query) {
        FUZZ_CHECK(text.find("?" + *url.query) != std::string_view::npos);
        FUZZ_CHECK(url.query->find('#') == std::string::npos);
    }
    FUZZ_CHECK(url.path.find('?') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = quorvane::fuzz::asText(data, size);
    const auto parsed = parseUrl(text);
    const WindowUrl windowUrl = windowUrlFromText(text);

    if (const auto* url = std::get_if<Url>(&parsed)) {
        checkUrl(*url, text);
        const bool web = url->scheme == "http" || url->scheme == "https";
        FUZZ_CHECK(windowUrl == (web ? WindowUrl(ExternalUrl{*url}) : CustomSchemeUrl{*url}));
        // Parsing is a function of the text alone.
        FUZZ_CHECK(parseUrl(text) == parsed);
    } else {
        const auto& error = std::get<UrlParseError>(parsed);
        FUZZ_CHECK(error.input == text);
        FUZZ_CHECK(error.position <= text.size());
        FUZZ_CHECK(!error.debugForm().empty());
        FUZZ_CHECK(windowUrl == WindowUrl(AssetPath{std::string(text)}));
    }
    return 0;
}

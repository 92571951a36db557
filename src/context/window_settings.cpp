#include "context/window_settings.hpp"

#include <utility>

namespace quorvane {

WindowUrl windowUrlFromAbsolute(Url parsed) {
    if (parsed.scheme == "http" || parsed.scheme == "https") return ExternalUrl{std::move(parsed)};
    return CustomSchemeUrl{std::move(parsed)};
}

WindowUrl windowUrlFromText(std::string_view text) {
    auto parsed = parseUrl(text);
    if (auto* url = std::get_if<Url>(&parsed)) return windowUrlFromAbsolute(std::move(*url));
    return AssetPath{std::string(text)};
}

}  // namespace quorvane

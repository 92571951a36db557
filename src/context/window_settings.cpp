#include "context/window_settings.hpp"

#include <utility>

namespace quorvane {

WindowUrl WindowUrl::external(Url parsed) {
    return WindowUrl{Kind::External, std::move(parsed), {}};
}

WindowUrl WindowUrl::customScheme(Url parsed) {
    return WindowUrl{Kind::CustomScheme, std::move(parsed), {}};
}

WindowUrl WindowUrl::asset(std::string path) {
    return WindowUrl{Kind::AssetPath, std::nullopt, std::move(path)};
}

WindowUrl WindowUrl::fromAbsolute(Url parsed) {
    const bool web = parsed.scheme == "http" || parsed.scheme == "https";
    return web ? external(std::move(parsed)) : customScheme(std::move(parsed));
}

WindowUrl WindowUrl::fromText(std::string_view text) {
    auto parsed = parseUrl(text);
    if (auto* url = std::get_if<Url>(&parsed)) return fromAbsolute(std::move(*url));
    return asset(std::string(text));
}

}  // namespace quorvane

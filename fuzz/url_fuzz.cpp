// Every input either parses to an absolute URL whose parts lie in the input, or fails with a
// position inside the input; the window-address classification agrees with the parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url.hpp"
#include "window_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = quorvane::parseUrl(text);
    const auto windowUrl = quorvane::WindowUrl::fromText(text);
    if (const auto* url = std::get_if<quorvane::Url>(&result)) {
        if (url->text != text || url->scheme.empty() || url->path.size() > size) std::abort();
        if (url->query && url->query->size() >= size) std::abort();
        if (windowUrl.kind == quorvane::WindowUrl::Kind::AssetPath || windowUrl.url != *url) {
            std::abort();
        }
    } else {
        const auto& error = std::get<quorvane::UrlParseError>(result);
        if (error.position > size || error.input != text) std::abort();
        if (windowUrl.kind != quorvane::WindowUrl::Kind::AssetPath) std::abort();
        (void)error.debugForm();
    }
    return 0;
}

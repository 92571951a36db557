#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <variant>

#include "context/window_settings.hpp"

namespace quorvane {
namespace {

// The text that a URL case holds, or nothing for an asset path.
const Url* urlOf(const WindowUrl& url) {
    if (const auto* web = std::get_if<ExternalUrl>(&url)) return &web->url;
    if (const auto* other = std::get_if<CustomSchemeUrl>(&url)) return &other->url;
    return nullptr;
}

TEST(WindowUrl, FromTextClassifiesByScheme) {
    constexpr std::size_t asset = 0, external = 1, customScheme = 2;  // the variant's cases
    static_assert(std::is_same_v<std::variant_alternative_t<asset, WindowUrl>, AssetPath>);
    static_assert(std::is_same_v<std::variant_alternative_t<external, WindowUrl>, ExternalUrl>);
    static_assert(
        std::is_same_v<std::variant_alternative_t<customScheme, WindowUrl>, CustomSchemeUrl>);
    struct Case {
        const char* text;
        std::size_t kind;
    };
    const Case cases[] = {
        {"https://painel.quorvane.com/?desktop=1", external},
        {"http://127.0.0.1:8080/", external},
        {"HTTPS://h/", external},
        {"vane://localhost/", customScheme},
        {"file:///tmp/x.html", customScheme},
        {"httpx://h/", customScheme},
        {"data:text/html,hi", customScheme},
        {"index.html", asset},
        {"sub/page.html?x=1", asset},
        {"/index.html", asset},
        {"not a url", asset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const WindowUrl url = windowUrlFromText(c.text);
        EXPECT_EQ(url.index(), c.kind);
        if (c.kind == asset) {
            EXPECT_EQ(urlOf(url), nullptr);
            EXPECT_EQ(std::get<AssetPath>(url).path, c.text);
        } else {
            ASSERT_NE(urlOf(url), nullptr);
            EXPECT_EQ(urlOf(url)->text, c.text);
        }
    }
}

}  // namespace
}  // namespace quorvane

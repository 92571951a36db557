#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "context/window_settings.hpp"

namespace quorvane {
namespace {

TEST(WindowUrl, FromTextClassifiesByScheme) {
    using K = WindowUrl::Kind;
    struct Case {
        const char* text;
        K kind;
    };
    const Case cases[] = {
        {"https://painel.quorvane.com/?desktop=1", K::External},
        {"http://127.0.0.1:8080/", K::External},
        {"HTTPS://h/", K::External},
        {"vane://localhost/", K::CustomScheme},
        {"file:///tmp/x.html", K::CustomScheme},
        {"httpx://h/", K::CustomScheme},
        {"data:text/html,hi", K::CustomScheme},
        {"index.html", K::AssetPath},
        {"sub/page.html?x=1", K::AssetPath},
        {"/index.html", K::AssetPath},
        {"not a url", K::AssetPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const WindowUrl url = WindowUrl::fromText(c.text);
        EXPECT_EQ(url.kind, c.kind);
        if (c.kind == K::AssetPath) {
            EXPECT_FALSE(url.url.has_value());
            EXPECT_EQ(url.assetPath, c.text);
        } else {
            ASSERT_TRUE(url.url.has_value());
            EXPECT_EQ(url.url->text, c.text);
            EXPECT_TRUE(url.assetPath.empty());
        }
    }
}

}  // namespace
}  // namespace quorvane

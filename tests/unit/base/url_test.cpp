#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/url.hpp"

namespace quorvane {
namespace {

using Kind = UrlParseError::Kind;

TEST(Url, SplitsAbsoluteUrlsIntoTheirParts) {
    const Url cases[] = {
        {"https://painel.quorvane.com/?desktop=1", "https", "", "painel.quorvane.com", std::nullopt,
         "/", "desktop=1", std::nullopt},
        {"https://h", "https", "", "h", std::nullopt, "/", std::nullopt, std::nullopt},
        {"HTTP://User@Example.COM:8080/A/b?Q=1#Frag", "http", "User", "example.com", 8080, "/A/b",
         "Q=1", "Frag"},
        {"http://127.0.0.1:0/x?", "http", "", "127.0.0.1", 0, "/x", "", std::nullopt},
        {"http://[::1]:65535/a#b?c", "http", "", "[::1]", 65535, "/a", std::nullopt, "b?c"},
        {"http://h:/p", "http", "", "h", std::nullopt, "/p", std::nullopt, std::nullopt},
        {"http://h/%7Euser?a=%20", "http", "", "h", std::nullopt, "/%7Euser", "a=%20",
         std::nullopt},
        {"vane://localhost/index.html", "vane", "", "localhost", std::nullopt, "/index.html",
         std::nullopt, std::nullopt},
        {"file:///etc/hosts", "file", "", "", std::nullopt, "/etc/hosts", std::nullopt,
         std::nullopt},
        {"mailto:a@b.c?subject=x", "mailto", "", "", std::nullopt, "a@b.c", "subject=x",
         std::nullopt},
        {"about:blank", "about", "", "", std::nullopt, "blank", std::nullopt, std::nullopt},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.text);
        const auto result = parseUrl(expected.text);
        ASSERT_TRUE(std::holds_alternative<Url>(result))
            << std::get<UrlParseError>(result).debugForm();
        EXPECT_EQ(std::get<Url>(result), expected);
    }
}

TEST(Url, RejectsTextsThatAreNotAbsoluteUrls) {
    struct Case {
        const char* text;
        Kind kind;
        std::size_t position;
    };
    const Case cases[] = {
        {"ht tp:", Kind::Syntax, 2},
        {"https://h/a b", Kind::Syntax, 11},
        {"https://h/\x7f", Kind::Syntax, 10},
        {"http://[::1/", Kind::Syntax, 11},
        {"index.html", Kind::NotAbsolute, 0},
        {"/?desktop=1", Kind::NotAbsolute, 0},
        {"//host/path", Kind::NotAbsolute, 0},
        {"", Kind::NotAbsolute, 0},
        {"https://h:65536/", Kind::InvalidPort, 10},
        {"https://h:99999999999999999999999/", Kind::InvalidPort, 10},
        {"https://", Kind::EmptyHost, 8},
        {"https:///path", Kind::EmptyHost, 8},
        {"http:path", Kind::EmptyHost, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parseUrl(c.text);
        ASSERT_TRUE(std::holds_alternative<UrlParseError>(result));
        const auto& error = std::get<UrlParseError>(result);
        EXPECT_EQ(error.kind, c.kind) << error.debugForm();
        EXPECT_EQ(error.position, c.position) << error.debugForm();
        EXPECT_EQ(error.input, c.text);
    }
}

TEST(Url, ErrorDebugFormNamesKindPositionAndQuotedInput) {
    EXPECT_EQ(std::get<UrlParseError>(parseUrl("ht tp:")).debugForm(),
              "UrlParseError { kind: Syntax, position: 2, input: \"ht tp:\" }");
    EXPECT_EQ(std::get<UrlParseError>(parseUrl("a\tb\\\"")).debugForm(),
              "UrlParseError { kind: Syntax, position: 1, input: \"a\\tb\\\\\\\"\" }");
}

}  // namespace
}  // namespace quorvane

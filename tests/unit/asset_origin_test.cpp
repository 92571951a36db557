#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "asset_origin.hpp"

namespace vane {
namespace {

TEST(AssetOrigin, PercentDecodingReplacesWhatIsNotUtf8) {
    struct Case {
        std::string_view encoded;
        std::string_view decoded;
    };
    for (const Case& c : std::vector<Case>{
             {"a%20b", "a b"},
             {"%C3%A7%C3%A3o", "\xC3\xA7\xC3\xA3o"},
             {"%2F%5c", "/\\"},
             {"100%", "100%"},
             {"%2", "%2"},
             {"%zz%4", "%zz%4"},
             {"%FF", "\xEF\xBF\xBD"},
             {"%C3", "\xEF\xBF\xBD"},
             {"%C3x", "\xEF\xBF\xBDx"},
             {"%E2%82", "\xEF\xBF\xBD"},
             {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
             {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
             {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
         }) {
        EXPECT_EQ(percentDecodeLossy(c.encoded), c.decoded) << c.encoded;
    }
}

TEST(AssetOrigin, KeysPutThePathUnderTheRoot) {
    EXPECT_EQ(assetKey("index.html"), "/index.html");
    EXPECT_EQ(assetKey("/index.html"), "/index.html");
    EXPECT_EQ(assetKey("a\\b//c/"), "/a/b/c");
    EXPECT_EQ(assetKey("./a/./b"), "/a/b");
    EXPECT_EQ(assetKey("../a"), "/../a");
    EXPECT_EQ(assetKey(""), "/");
}

TEST(AssetOrigin, CandidateKeysOfARequestPath) {
    using Keys = std::vector<std::string>;
    EXPECT_EQ(assetKeyCandidates("/"),
              (Keys{"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}));
    EXPECT_EQ(assetKeyCandidates(""), assetKeyCandidates("/"));
    EXPECT_EQ(assetKeyCandidates("/about/"),
              (Keys{"/about", "/about.html", "/about/index.html", "/index.html"}));
    EXPECT_EQ(assetKeyCandidates("/docs/a%20b.css"),
              (Keys{"/docs/a b.css", "/docs/a b.css.html", "/docs/a b.css/index.html",
                    "/index.html"}));
    // Only one trailing and one leading "/" go; the rest fold into the key's components.
    EXPECT_EQ(assetKeyCandidates("//x//")[0], "/x");
    EXPECT_EQ(assetKeyCandidates("/a%5Cb")[0], "/a/b");
}

TEST(AssetOrigin, FirstCandidateWithBytesAnswers) {
    const std::map<std::string, std::string, std::less<>> stored = {
        {"/index.html", "placeholder"}, {"/about.html", "about"}, {"/docs/index.html", "docs"}};
    const auto get = [&](std::string_view key) -> std::optional<std::vector<std::uint8_t>> {
        auto found = stored.find(key);
        if (found == stored.end()) return std::nullopt;
        return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
    };
    const auto answer = [&](std::string_view path) {
        auto found = findAsset(path, get);
        return found ? found->key : std::string("nothing");
    };
    EXPECT_EQ(answer("/"), "/index.html");
    EXPECT_EQ(answer("/about"), "/about.html");
    EXPECT_EQ(answer("/docs/"), "/docs/index.html");
    EXPECT_EQ(answer("/missing/page"), "/index.html");
    EXPECT_EQ(findAsset("/x", [](std::string_view) {
                  return std::optional<std::vector<std::uint8_t>>();
              }),
              std::nullopt);
}

TEST(AssetOrigin, ContentTypeFromTheExtension) {
    EXPECT_EQ(contentTypeFor("/index.html"), "text/html");
    EXPECT_EQ(contentTypeFor("/app/main.JS"), "text/javascript");
    EXPECT_EQ(contentTypeFor("/a/style.css"), "text/css");
    EXPECT_EQ(contentTypeFor("/icon.svg"), "image/svg+xml");
    EXPECT_EQ(contentTypeFor("/data.bin"), "application/octet-stream");
    EXPECT_EQ(contentTypeFor("/.html"), "application/octet-stream");
    EXPECT_EQ(contentTypeFor("/dir.css/file"), "application/octet-stream");
}

}  // namespace
}  // namespace vane

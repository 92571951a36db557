#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shell/core/asset_origin.hpp"

namespace vane {
namespace {

// Addresses as the engine hands them to the asset scheme's handler: it lower-cases the scheme but
// not the host, drops an empty port or user part, and leaves "\", "|", "[", "]" and a "%"
// without two hexadecimal digits after it unescaped; a page's fetch() cannot send a user part.
TEST(AssetOrigin, RequestPathOfARawAddress) {
    struct Case {
        std::string_view address;
        std::optional<std::string_view> path;
    };
    for (const Case& c : std::vector<Case>{
             {"vane://localhost/", "/"},
             {"vane://localhost/index.html", "/index.html"},
             {"vane://localhost/%zz", "/%zz"},
             {"vane://localhost/a%2", "/a%2"},
             {"vane://localhost/%", "/%"},
             {"vane://localhost/a|b", "/a|b"},
             {"vane://localhost/a\\b", "/a\\b"},
             {"vane://localhost/[x]", "/[x]"},
             {"vane://localhost/a%20b?x=/y#z", "/a%20b"},
             {"vane://localhost/a#f?g", "/a"},
             {"vane://localhost", ""},
             {"vane://localhost?x", ""},
             {"vane://localhost#f", ""},
             {"vane://LOCALHOST/", "/"},
             {"VANE://LocalHost/x", "/x"},
             {"vane://user@localhost/", std::nullopt},
             {"vane://@localhost/", std::nullopt},
             {"vane://localhost:8080/", std::nullopt},
             {"vane://localhost:/", std::nullopt},
             {"vane://localhost.", std::nullopt},
             {"vane://app.localhost/", std::nullopt},
             {"vane://localhost%2F/", std::nullopt},
             {"vane:///index.html", std::nullopt},
             {"vane:localhost/", std::nullopt},
             {"vane:/localhost/", std::nullopt},
             {"https://localhost/", std::nullopt},
             {"vanes://localhost/", std::nullopt},
             {"http://x/vane://localhost/", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(assetRequestPath(c.address), c.path) << c.address;
    }
}

TEST(AssetOrigin, SplittingKeepsTheAuthorityAsWritten) {
    const auto split = [](std::string_view address) {
        const std::optional<AssetAddress> parts = splitAssetAddress(address);
        return parts ? std::string(parts->authority) + " " + std::string(parts->path)
                     : std::string("nothing");
    };
    EXPECT_EQ(split("vane://user:pw@localhost:1/a/b?c"), "user:pw@localhost:1 /a/b");
    EXPECT_EQ(split("vane://[::1]/x"), "[::1] /x");
    EXPECT_EQ(split("vane://h?/p"), "h ");
    EXPECT_EQ(split("vane://"), " ");
    EXPECT_EQ(split("vane:"), "nothing");
}

// Whatever the path holds, a request on the asset origin gets an asset: with only the placeholder
// stored, the placeholder.
TEST(AssetOrigin, EveryRawPathFindsThePlaceholder) {
    using Bytes = std::vector<std::uint8_t>;
    const auto placeholderOnly = [](std::string_view key) -> std::optional<Bytes> {
        if (key == "/index.html") return Bytes{'p'};
        return std::nullopt;
    };
    for (std::string_view address :
         {"vane://localhost/%zz", "vane://localhost/a|b", "vane://localhost/a\\b",
          "vane://localhost/[x]", "vane://localhost/%", "vane://localhost/%ff%2",
          "vane://localhost", "vane://localhost?x", "vane://LOCALHOST/no/such"}) {
        const std::optional<std::string_view> path = assetRequestPath(address);
        ASSERT_TRUE(path) << address;
        const std::optional<FoundAsset> found = findAsset(*path, placeholderOnly);
        ASSERT_TRUE(found) << address;
        EXPECT_EQ(found->key, "/index.html") << address;
    }
    EXPECT_EQ(assetKeyCandidates("/a\\b")[0], "/a/b");
    EXPECT_EQ(assetKeyCandidates("/a|b")[0], "/a|b");
}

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
    EXPECT_EQ(
        assetKeyCandidates("/docs/a%20b.css"),
        (Keys{"/docs/a b.css", "/docs/a b.css.html", "/docs/a b.css/index.html", "/index.html"}));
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
    EXPECT_EQ(
        findAsset("/x",
                  [](std::string_view) { return std::optional<std::vector<std::uint8_t>>(); }),
        std::nullopt);
}

// What a web server sends for each kind of file that a web page is built from; the extension's
// case does not matter.
TEST(AssetOrigin, ContentTypeFromTheExtension) {
    struct Case {
        std::string_view extension;
        std::string_view type;
    };
    const std::vector<Case> cases = {
        {".html", "text/html"},       {".htm", "text/html"},         {".css", "text/css"},
        {".js", "text/javascript"},   {".mjs", "text/javascript"},   {".json", "application/json"},
        {".map", "application/json"}, {".wasm", "application/wasm"}, {".svg", "image/svg+xml"},
        {".png", "image/png"},        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},        {".webp", "image/webp"},       {".ico", "image/x-icon"},
        {".woff", "font/woff"},       {".woff2", "font/woff2"},      {".ttf", "font/ttf"},
        {".txt", "text/plain"},       {".xml", "application/xml"},
    };
    for (const Case& c : cases) {
        std::string upper(c.extension);
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::string mixed(c.extension);
        mixed[1] = upper[1];
        for (const std::string& key : {"/app/file" + std::string(c.extension), "/a.b/c" + upper,
                                       "/index.min" + mixed, "file" + std::string(c.extension)}) {
            EXPECT_EQ(contentTypeFor(key), c.type) << key;
        }
    }
    // Only the last extension of the last component counts; a name that begins with its only
    // dot, or has none, or an extension the table does not know, is plain bytes.
    for (std::string_view key :
         {"/data.bin", "/archive.tar.gz", "/page.html.bak", "/index", "/.html", "/dir.css/file",
          "/dir.js/", "/file.", "/", "", "/a.xhtml", "/a.js.", "/a.h tml"}) {
        EXPECT_EQ(contentTypeFor(key), "application/octet-stream") << key;
    }
    EXPECT_EQ(contentTypeFor("/archive.gz.js"), "text/javascript");
}

}  // namespace
}  // namespace vane

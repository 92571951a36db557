// The asset origin's answer to a request: the path that it takes from the raw address, the keys
// it tries for that path, and the asset that findAsset takes from the embedded table with
// getAsset. An address is the origin's when "vane://localhost" is followed by nothing or by "/",
// "?" or "#"; its path is the address's own bytes up to "?" or "#". Keys are always well-formed
// and valid UTF-8, the first key with an asset wins, and that asset comes whole. With the embedded
// table every path finds a page, since the placeholder "/index.html" is the last key tried.
//
// The first byte picks the table: the embedded one, or a table holding one fuzzed key.
#include <optional>
#include <string>
#include <vector>

#include "context/asset_table.hpp"
#include "fuzz_input.hpp"
#include "shell/core/asset_origin.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07u;
        } else
            return false;
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

void checkKey(const std::string& key) {
    FUZZ_CHECK(key.starts_with('/'));
    FUZZ_CHECK(key.find("//") == std::string::npos);
    FUZZ_CHECK(key.find('\\') == std::string::npos);
    FUZZ_CHECK(key.find("/./") == std::string::npos && !key.ends_with("/."));
    FUZZ_CHECK(key == "/" || !key.ends_with('/'));
    FUZZ_CHECK(isUtf8(key));
}

std::string percentEncoded(std::string_view s) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        out += '%';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input = quorvane::fuzz::asText(data + 1, size - 1);

    const std::string decoded = vane::percentDecodeLossy(input);
    FUZZ_CHECK(isUtf8(decoded));
    if (input.find('%') == std::string_view::npos && isUtf8(input)) FUZZ_CHECK(decoded == input);
    if (isUtf8(input)) FUZZ_CHECK(vane::percentDecodeLossy(percentEncoded(input)) == input);

    const std::string address = "vane://localhost" + std::string(input);
    const std::optional<std::string_view> path = vane::assetRequestPath(address);
    FUZZ_CHECK(path.has_value() ==
               (input.empty() || std::string_view("/?#").find(input[0]) != std::string_view::npos));
    if (path) {
        FUZZ_CHECK(path->empty() || path->starts_with('/'));
        FUZZ_CHECK(path->find_first_of("?#") == std::string_view::npos);
        FUZZ_CHECK(input.starts_with(*path));
    }
    if (const auto own = vane::assetRequestPath(input)) {
        // A part of the input itself, after "vane://localhost".
        FUZZ_CHECK(own->data() >= input.data() + 16 &&
                   own->data() + own->size() <= input.data() + input.size());
    }

    const std::vector<std::string> candidates = vane::assetKeyCandidates(input);
    FUZZ_CHECK(candidates.size() == 4);
    FUZZ_CHECK(candidates.back() == "/index.html");
    for (const std::string& key : candidates) checkKey(key);

    if (data[0] % 2 == 0) {
        static const auto assets = quorvane::makeEmbeddedAssets(quorvane::embeddedAssetTable());
        const auto found =
            vane::findAsset(input, [&](std::string_view key) { return assets->getAsset(key); });
        FUZZ_CHECK(found.has_value());
        if (path) {
            FUZZ_CHECK(vane::findAsset(*path, [&](std::string_view key) {
                           return assets->getAsset(key);
                       }).has_value());
        }
        std::size_t first = 0;
        while (!assets->getAsset(candidates[first])) ++first;
        FUZZ_CHECK(found->key == candidates[first]);
        FUZZ_CHECK(found->bytes == *assets->getAsset(found->key));
        const std::string_view type = vane::contentTypeFor(found->key);
        FUZZ_CHECK(type.find('/') != std::string_view::npos);
    } else {
        // One asset under a key taken from the input's first half.
        const std::string stored =
            vane::assetKey(vane::percentDecodeLossy(input.substr(0, input.size() / 2)));
        const Bytes bytes(stored.begin(), stored.end());
        const auto found =
            vane::findAsset(input, [&](std::string_view key) -> std::optional<Bytes> {
                if (key == stored) return bytes;
                return std::nullopt;
            });
        std::optional<std::string> expected;
        for (const std::string& key : candidates) {
            if (key == stored) {
                expected = key;
                break;
            }
        }
        FUZZ_CHECK(found.has_value() == expected.has_value());
        if (found) FUZZ_CHECK(found->key == *expected && found->bytes == bytes);
    }
    return 0;
}

#pragma once
// Which asset answers a request on the shell's asset origin, and its content type. GTK-free.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vane {

// The shell's asset origin, on which it serves the asset table: vane://localhost/.
inline constexpr std::string_view assetScheme = "vane";
inline constexpr std::string_view assetHost = "localhost";

// An address of the asset scheme ("vane://", the scheme in any case) cut into its authority,
// everything up to the first "/", "?" or "#", and its path, from there up to the first "?" or
// "#". Nothing is decoded or checked: the parts are the address's own bytes, as the engine
// hands them over (it passes some characters through unescaped: "\", "|", "[", "]", a "%" that
// is not followed by two hexadecimal digits). Nothing for any other address.
struct AssetAddress {
    std::string_view authority;
    std::string_view path;
};
std::optional<AssetAddress> splitAssetAddress(std::string_view address);

// The path of an address on the asset origin, whose authority is the host "localhost" alone: no
// user part and no port. The host's case does not matter, as the engine's origins do not tell
// "vane://LOCALHOST" from "vane://localhost". Nothing for any other address.
std::optional<std::string_view> assetRequestPath(std::string_view address);

// Percent-decodes `text`; a "%" not followed by two hexadecimal digits stays as it is, and
// sequences that are not UTF-8 become U+FFFD.
std::string percentDecodeLossy(std::string_view text);

// The asset key of a path: the path placed under the root "/", its components ("/" and "\"
// both separate them) joined with "/".
std::string assetKey(std::string_view path);

// The keys tried, in order, for a request path: p, p + ".html", p + "/index.html" and
// "index.html", where p is the path less one trailing "/", percent-decoded, less one leading
// "/", or "index.html" when that leaves nothing.
std::vector<std::string> assetKeyCandidates(std::string_view requestPath);

// The content type of an asset, from the extension of its key.
std::string_view contentTypeFor(std::string_view key);

struct FoundAsset {
    std::string key;
    std::vector<std::uint8_t> bytes;
};

// The first candidate key for which `getAsset(key)` yields bytes; nothing when none does.
template <class GetAsset>
std::optional<FoundAsset> findAsset(std::string_view requestPath, GetAsset&& getAsset) {
    for (std::string& key : assetKeyCandidates(requestPath)) {
        if (std::optional<std::vector<std::uint8_t>> bytes = getAsset(std::string_view(key))) {
            return FoundAsset{std::move(key), std::move(*bytes)};
        }
    }
    return std::nullopt;
}

}  // namespace vane

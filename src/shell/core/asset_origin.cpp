#include "shell/core/asset_origin.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/ascii.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace vane {
namespace {

void appendComponent(std::string& key, std::string_view component) {
    if (component.empty() || component == ".") return;
    if (key.size() > 1) key += '/';
    key += component;
}

}  // namespace

std::optional<AssetAddress> splitAssetAddress(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos ||
        !quorvane::equalsIgnoringCase(address.substr(0, colon), assetScheme) ||
        address.substr(colon + 1, 2) != "//") {
        return std::nullopt;
    }
    std::string_view rest = address.substr(colon + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    return AssetAddress{rest.substr(0, slash), rest.substr(slash)};
}

std::optional<std::string_view> assetRequestPath(std::string_view address) {
    const std::optional<AssetAddress> split = splitAssetAddress(address);
    if (!split || !quorvane::equalsIgnoringCase(split->authority, assetHost)) return std::nullopt;
    return split->path;
}

std::string percentDecodeLossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        int byte = -1;
        if (text[i] == '%' && i + 2 < text.size()) {
            byte = quorvane::hexByteValue(text[i + 1], text[i + 2]);
        }
        if (byte >= 0) {
            bytes += static_cast<char>(byte);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    std::string decoded;
    decoded.reserve(bytes.size());
    // Each maximal ill-formed part becomes one U+FFFD.
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const int length = quorvane::utf8SequenceLength(rest);
        if (length > 0) {
            decoded += rest.substr(0, static_cast<std::size_t>(length));
            rest.remove_prefix(static_cast<std::size_t>(length));
        } else {
            decoded += "\xEF\xBF\xBD";
            rest.remove_prefix(static_cast<std::size_t>(-length));
        }
    }
    return decoded;
}

std::string assetKey(std::string_view path) {
    std::string key = "/";
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            appendComponent(key, path.substr(start, i - start));
            start = i + 1;
        }
    }
    return key;
}

std::vector<std::string> assetKeyCandidates(std::string_view requestPath) {
    if (requestPath.ends_with('/')) requestPath.remove_suffix(1);
    std::string decoded = percentDecodeLossy(requestPath);
    std::string_view p = decoded;
    if (p.empty()) {
        p = "index.html";
    } else if (p.starts_with('/')) {
        p.remove_prefix(1);
    }
    const std::string path(p);
    return {assetKey(path), assetKey(path + ".html"), assetKey(path + "/index.html"),
            assetKey("index.html")};
}

std::string_view contentTypeFor(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> types{{
        {".html", "text/html"},       {".htm", "text/html"},         {".css", "text/css"},
        {".js", "text/javascript"},   {".mjs", "text/javascript"},   {".json", "application/json"},
        {".map", "application/json"}, {".wasm", "application/wasm"}, {".svg", "image/svg+xml"},
        {".png", "image/png"},        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},        {".webp", "image/webp"},       {".ico", "image/x-icon"},
        {".woff", "font/woff"},       {".woff2", "font/woff2"},      {".ttf", "font/ttf"},
        {".txt", "text/plain"},       {".xml", "application/xml"},
    }};
    const std::size_t slash = key.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) {
        const std::string extension = quorvane::asciiLowered(name.substr(dot));
        for (const auto& [suffix, type] : types) {
            if (extension == suffix) return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace vane

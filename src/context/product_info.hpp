#pragma once
// The application's identity as the running program carries it, and icons as raw pixels.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/semver.hpp"

namespace quorvane {

struct ProductInfo {
    std::string name;
    SemanticVersion version;
    // Constant texts, never freed.
    std::string_view authors;
    std::string_view description;
    std::string_view packageName;

    bool operator==(const ProductInfo&) const = default;
};

// An icon as RGBA bytes, row by row from the top, four bytes per pixel, not premultiplied. The
// bytes are either borrowed from constant data or owned; there are always width * height * 4.
struct RgbaIcon {
    std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    static RgbaIcon borrowed(std::span<const std::uint8_t> pixels, std::uint32_t width,
                             std::uint32_t height) {
        return RgbaIcon{pixels, width, height};
    }
    static RgbaIcon owned(std::vector<std::uint8_t> pixels, std::uint32_t width,
                          std::uint32_t height) {
        return RgbaIcon{std::move(pixels), width, height};
    }

    std::span<const std::uint8_t> pixels() const {
        return std::visit([](const auto& bytes) { return std::span<const std::uint8_t>(bytes); },
                          rgba);
    }

    // Same size and same pixels, however the bytes are held.
    friend bool operator==(const RgbaIcon& a, const RgbaIcon& b) {
        const auto pa = a.pixels();
        const auto pb = b.pixels();
        return a.width == b.width && a.height == b.height &&
               std::equal(pa.begin(), pa.end(), pb.begin(), pb.end());
    }
};

}  // namespace quorvane

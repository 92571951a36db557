#pragma once
// A PNG decoder for the tests, on libpng's row interface, independent of the build tools' code:
// it reports the header as stored and decodes only 8-bit RGBA images, without any conversion.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quorvane::test {

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    // Rows from the top, four bytes per pixel; empty unless the image is 8-bit RGBA.
    std::vector<std::uint8_t> rgba;
};

// Throws std::runtime_error when libpng cannot read the data.
DecodedPng decodePng(std::span<const std::uint8_t> file);

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);

}  // namespace quorvane::test

// The artwork in icons/: every file is what its name says, the .ico and .icns containers hold the
// expected PNG images, and the default window icon is exactly the decoded 32-pixel PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "binary_reader.hpp"
#include "context/default_window_icon.hpp"
#include "png_test_reader.hpp"

namespace quorvane::test {
namespace {

const std::filesystem::path kIconDir = std::filesystem::path(QUORVANE_SOURCE_DIR) / "icons";

void expectRgbaPng(const DecodedPng& png, std::uint32_t size, const std::string& what) {
    EXPECT_EQ(png.width, size) << what;
    EXPECT_EQ(png.height, size) << what;
    EXPECT_EQ(png.bitDepth, 8) << what;
    EXPECT_EQ(png.colorType, 6) << what << " (8-bit RGBA is colour type 6)";
    EXPECT_EQ(png.rgba.size(), std::size_t{size} * size * 4) << what;
}

TEST(IconFiles, PngFilesAreRgbaOfTheirNamedSize) {
    const struct {
        const char* name;
        std::uint32_t size;
    } files[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
    for (const auto& file : files) {
        expectRgbaPng(decodePng(readFileBytes(kIconDir / file.name)), file.size, file.name);
    }
}

TEST(IconFiles, DefaultWindowIconIsTheDecoded32PixelPng) {
    const DecodedPng png = decodePng(readFileBytes(kIconDir / "32x32.png"));
    expectRgbaPng(png, 32, "32x32.png");
    ASSERT_EQ(png.rgba.size(), defaultWindowIconRgba.size());
    EXPECT_TRUE(std::equal(png.rgba.begin(), png.rgba.end(), defaultWindowIconRgba.begin()));
    // The emblem has transparent corners and an opaque centre.
    EXPECT_EQ(defaultWindowIconRgba[3], 0);
    EXPECT_EQ(defaultWindowIconRgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(IconFiles, IcoHoldsSixRgbaPngsInOrder) {
    const std::vector<std::uint8_t> ico = readFileBytes(kIconDir / "icon.ico");
    ASSERT_EQ(le16(ico, 0), 0);  // reserved
    ASSERT_EQ(le16(ico, 2), 1);  // icon, not cursor
    ASSERT_EQ(le16(ico, 4), 6);
    const std::uint32_t sizes[] = {32, 16, 24, 48, 64, 256};
    std::size_t expectedOffset = 6 + 16 * 6;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::string what = "icon.ico image " + std::to_string(i);
        const std::uint8_t sizeByte = sizes[i] == 256 ? 0 : static_cast<std::uint8_t>(sizes[i]);
        EXPECT_EQ(ico.at(entry), sizeByte) << what;
        EXPECT_EQ(ico.at(entry + 1), sizeByte) << what;
        EXPECT_EQ(le16(ico, entry + 4), 1) << what;   // planes
        EXPECT_EQ(le16(ico, entry + 6), 32) << what;  // bits per pixel
        const std::uint32_t length = le32(ico, entry + 8);
        const std::uint32_t offset = le32(ico, entry + 12);
        EXPECT_EQ(offset, expectedOffset) << what;
        expectedOffset = offset + length;
        const auto image = bytesAt(ico, offset, length);
        expectRgbaPng(decodePng(image), sizes[i], what);
    }
    EXPECT_EQ(expectedOffset, ico.size());

    // The first image is the 32-pixel PNG itself, pixel for pixel.
    const DecodedPng first = decodePng(bytesAt(ico, le32(ico, 18), le32(ico, 14)));
    EXPECT_EQ(first.rgba, decodePng(readFileBytes(kIconDir / "32x32.png")).rgba);
}

TEST(IconFiles, IcnsIsAContainerOfPngEntries) {
    const std::vector<std::uint8_t> icns = readFileBytes(kIconDir / "icon.icns");
    ASSERT_EQ(asciiAt(icns, 0, 4), "icns");
    ASSERT_EQ(be32(icns, 4), icns.size());
    const struct {
        const char* type;
        std::uint32_t size;
    } expected[] = {{"icp4", 16},  {"icp5", 32},  {"ic11", 32},  {"ic12", 64}, {"ic07", 128},
                    {"ic13", 256}, {"ic08", 256}, {"ic14", 512}, {"ic09", 512}};
    std::size_t offset = 8;
    for (const auto& entry : expected) {
        ASSERT_LT(offset, icns.size()) << "missing entry " << entry.type;
        EXPECT_EQ(asciiAt(icns, offset, 4), entry.type);
        const std::uint32_t length = be32(icns, offset + 4);
        ASSERT_GE(length, 8u);
        expectRgbaPng(decodePng(bytesAt(icns, offset + 8, length - 8)), entry.size, entry.type);
        offset += length;
    }
    EXPECT_EQ(offset, icns.size());
}

}  // namespace
}  // namespace quorvane::test

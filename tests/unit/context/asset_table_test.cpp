#include "context/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace quorvane {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

const std::string placeholderPage =
    "<!doctype html>\r\n"
    "<html lang=\"pt-BR\">\r\n"
    "<head>\r\n"
    "  <meta charset=\"UTF-8\">\r\n"
    "  <title>Quorvane</title>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "  <p>Quorvane Desktop</p>\r\n"
    "</body>\r\n"
    "</html>\r\n";

TEST(PlaceholderPage, SourceFileIsTheExact161BytesWithCrlf) {
    std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + "/dist/index.html", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(file.size(), 161u);
    EXPECT_TRUE(file.ends_with("</html>\r\n"));
    EXPECT_EQ(file, placeholderPage);
}

TEST(EmbeddedAssetTable, HasTheGeneratedLayout) {
    const AssetTable table = embeddedAssetTable();
    EXPECT_EQ(table.assetMap.hashKey, 0xe207de9eb6020399ULL);
    ASSERT_EQ(table.assetMap.displacements.size(), 1u);
    EXPECT_EQ(table.assetMap.displacements[0], (DisplacementPair{0, 0}));
    ASSERT_EQ(table.assetMap.entries.size(), 1u);
    EXPECT_EQ(table.assetMap.entries[0].path, "/index.html");

    // One Brotli stream with a 22-bit window: WBITS is coded in the first four bits.
    const std::span<const std::uint8_t> stored = table.assetMap.entries[0].storedBytes;
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0] & 0x0F, 0x0B);
    EXPECT_LT(stored.size(), placeholderPage.size());

    EXPECT_TRUE(table.globalCspHashes.empty());
    EXPECT_EQ(table.pageCspHashes.hashKey, 0xe207de9eb6020399ULL);
    EXPECT_TRUE(table.pageCspHashes.displacements.empty());
    EXPECT_TRUE(table.pageCspHashes.entries.empty());
}

TEST(EmbeddedAssets, GetAssetDecodesThePlaceholderPage) {
    const auto assets = makeEmbeddedAssets(embeddedAssetTable());
    assets->setupAssets();
    const auto page = assets->getAsset("/index.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, bytesOf(placeholderPage));
    // Nothing is cached: a second call decodes the same bytes again.
    EXPECT_EQ(assets->getAsset("/index.html"), page);
}

TEST(EmbeddedAssets, GetAssetFindsOnlyTheExactKey) {
    const auto assets = makeEmbeddedAssets(embeddedAssetTable());
    for (const std::string_view key :
         {"index.html", "/INDEX.HTML", "/Index.html", "/index.htm", "/index.html/", "/", ""}) {
        EXPECT_FALSE(assets->getAsset(key).has_value()) << '"' << key << '"';
    }
}

TEST(EmbeddedAssets, ListAssetsYieldsStoredBytesStillCompressed) {
    const AssetTable table = embeddedAssetTable();
    const auto assets = makeEmbeddedAssets(table);
    const AssetList list = assets->listAssets();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, "/index.html");
    // Borrowed from the constant data, not copied or decoded.
    EXPECT_EQ(list[0].storedBytes.data(), table.assetMap.entries[0].storedBytes.data());
    EXPECT_EQ(list[0].storedBytes.size(), table.assetMap.entries[0].storedBytes.size());
    EXPECT_NE(list[0].storedBytes.size(), placeholderPage.size());
}

// A provider over a one-asset table whose stored bytes are `stored`.
struct OneAssetTable {
    explicit OneAssetTable(std::vector<std::uint8_t> bytes) : stored(std::move(bytes)) {
        entry[0] = AssetEntry{"/index.html", stored};
    }
    std::unique_ptr<const AssetProvider> provider() const {
        return makeEmbeddedAssets(
            AssetTable{{0xe207de9eb6020399ULL, pair, entry}, {}, {0, {}, {}}});
    }

    std::vector<std::uint8_t> stored;
    DisplacementPair pair[1] = {{0, 0}};
    AssetEntry entry[1];
};

std::vector<std::uint8_t> embeddedStoredBytes() {
    const std::span<const std::uint8_t> s = embeddedAssetTable().assetMap.entries[0].storedBytes;
    return {s.begin(), s.end()};
}

TEST(EmbeddedAssets, DamagedOrTruncatedStreamsGiveNothing) {
    const std::vector<std::uint8_t> good = embeddedStoredBytes();
    ASSERT_TRUE(OneAssetTable(good).provider()->getAsset("/index.html").has_value());

    std::vector<std::vector<std::uint8_t>> bad;
    bad.emplace_back();  // no bytes at all
    // Cut short: after the header, halfway, one byte before the end.
    for (const std::size_t cut : {std::size_t{1}, good.size() / 2, good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    // Damaged: a window-size code that the format reserves; the page itself, not compressed.
    bad.push_back(good);
    bad.back()[0] = 0x11;
    bad.push_back(bytesOf(placeholderPage));

    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(OneAssetTable(bad[i]).provider()->getAsset("/index.html").has_value())
            << "case " << i << ", " << bad[i].size() << " bytes";
    }
}

std::vector<std::uint8_t> brotliCompress(const std::vector<std::uint8_t>& input) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()));
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, input.size(), input.data(), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

TEST(EmbeddedAssets, StreamsLongerThanTheBuffersDecodeWhole) {
    // Text that compresses well (output spans many 4,096-byte buffers) followed by random bytes
    // that do not (input spans several).
    std::vector<std::uint8_t> content;
    for (int i = 0; content.size() < 60000; ++i) {
        const std::string line = "<p>linha " + std::to_string(i) + "</p>\r\n";
        content.insert(content.end(), line.begin(), line.end());
    }
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) content.push_back(static_cast<std::uint8_t>(random()));
    const std::vector<std::uint8_t> stored = brotliCompress(content);
    ASSERT_GT(stored.size(), 2u * 4096u);

    EXPECT_EQ(OneAssetTable(stored).provider()->getAsset("/index.html"), content);
    for (const std::size_t cut : {std::size_t{4096}, std::size_t{8192}, stored.size() - 1}) {
        const std::vector<std::uint8_t> truncated(
            stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(OneAssetTable(truncated).provider()->getAsset("/index.html").has_value())
            << cut;
    }
}

TEST(EmbeddedAssets, EmptyPageHashesAnswerWithoutHashing) {
    // The embedded pageCspHashes has no pairs: a lookup that hashed would divide by zero.
    const auto assets = makeEmbeddedAssets(embeddedAssetTable());
    for (const std::string_view key : {"/index.html", "/", ""})
        EXPECT_TRUE(assets->cspHashesFor(key).empty());
}

TEST(EmbeddedAssets, CspHashesForPutsGlobalEntriesFirst) {
    const CspHashEntry global[] = {{CspHashKind::Script, "'sha256-g1'"},
                                   {CspHashKind::Style, "'sha256-g2'"}};
    const CspHashEntry pageOwn[] = {{CspHashKind::Style, "'sha256-p1'"},
                                    {CspHashKind::Script, "'sha256-p2'"}};
    const PageCspEntry pages[] = {{"/index.html", pageOwn}};
    const DisplacementPair pair[] = {{0, 0}};
    const auto assets = makeEmbeddedAssets(
        AssetTable{embeddedAssetTable().assetMap, global, {0xe207de9eb6020399ULL, pair, pages}});

    const std::vector<CspHashEntry> expected = {global[0], global[1], pageOwn[0], pageOwn[1]};
    EXPECT_EQ(assets->cspHashesFor("/index.html"), expected);
    EXPECT_EQ(assets->cspHashesFor("/other.html"),
              (std::vector<CspHashEntry>{global[0], global[1]}));
}

}  // namespace
}  // namespace quorvane

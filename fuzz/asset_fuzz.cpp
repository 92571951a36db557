// The asset table's getAsset: for any key and any stored stream it returns the whole decoded
// asset or nothing, never a part of one.
//
// The first input byte picks what is fuzzed:
//   0: a key looked up in the embedded table;
//   1: the stored bytes of a one-entry table (damaged streams), checked against Brotli's own
//      one-shot decoder;
//   2: an asset's content, compressed here, then looked up whole and cut short.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "context/asset_table.hpp"
#include "fuzz_input.hpp"

namespace {

using quorvane::AssetEntry;
using quorvane::AssetTable;
using quorvane::DisplacementPair;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t oracleLimit = std::size_t{1} << 20;

// A table of one entry: with one bucket and one slot every key lands on it, and only the path
// decides.
struct OneEntryTable {
    std::string path;
    Bytes stored;
    std::array<DisplacementPair, 1> pairs{{{0, 0}}};
    std::array<AssetEntry, 1> entries{};

    std::unique_ptr<const quorvane::AssetProvider> provider() {
        entries[0] = AssetEntry{path, stored};
        AssetTable table{};
        table.assetMap.hashKey = 0x51a2b3c4d5e6f708;
        table.assetMap.displacements = pairs;
        table.assetMap.entries = entries;
        return quorvane::makeEmbeddedAssets(table);
    }
};

// Brotli's one-shot decoder, for streams that decode to at most oracleLimit bytes.
enum class Oracle { Whole, Damaged, TooLarge };
Oracle decodeOneShot(std::span<const std::uint8_t> stored, Bytes& out) {
    static const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[oracleLimit]);
    std::size_t decodedSize = oracleLimit;
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(stored.size(), stored.data(), &decodedSize, buffer.get());
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
        out.assign(buffer.get(), buffer.get() + decodedSize);
        return Oracle::Whole;
    }
    return decodedSize == oracleLimit ? Oracle::TooLarge : Oracle::Damaged;
}

void checkAgainstOracle(const std::optional<Bytes>& got, std::span<const std::uint8_t> stored) {
    Bytes expected;
    switch (decodeOneShot(stored, expected)) {
    case Oracle::Whole: FUZZ_CHECK(got.has_value() && *got == expected); break;
    case Oracle::Damaged: FUZZ_CHECK(!got.has_value()); break;
    case Oracle::TooLarge: FUZZ_CHECK(!got || got->size() >= oracleLimit); break;
    }
}

void lookUpEmbedded(std::string_view key) {
    const auto assets = quorvane::makeEmbeddedAssets(quorvane::embeddedAssetTable());
    const auto got = assets->getAsset(key);
    const AssetEntry* stored = nullptr;
    for (const AssetEntry& entry : assets->listAssets())
        if (entry.path == key) stored = &entry;
    FUZZ_CHECK(got.has_value() == (stored != nullptr));
    if (stored != nullptr) checkAgainstOracle(got, stored->storedBytes);
}

void damagedStream(std::span<const std::uint8_t> input) {
    OneEntryTable table;
    table.path = "/index.html";
    table.stored.assign(input.begin(), input.end());
    const auto assets = table.provider();
    checkAgainstOracle(assets->getAsset("/index.html"), table.stored);
    FUZZ_CHECK(!assets->getAsset("/index.htm").has_value());
}

void compressedContent(std::span<const std::uint8_t> input) {
    if (input.empty()) return;
    const int quality = input[0] % 12;
    const std::span<const std::uint8_t> content = input.subspan(1);

    OneEntryTable table;
    table.path = "/a/b.js";
    table.stored.resize(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t storedSize = table.stored.size();
    FUZZ_CHECK(BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                     content.size(), content.data(), &storedSize,
                                     table.stored.data()) == BROTLI_TRUE);
    table.stored.resize(storedSize);
    const Bytes whole = table.stored;
    {
        const auto assets = table.provider();
        const auto got = assets->getAsset("/a/b.js");
        FUZZ_CHECK(got.has_value());
        FUZZ_CHECK(std::equal(got->begin(), got->end(), content.begin(), content.end()));
    }
    // Every stream cut short gives nothing, wherever the cut falls.
    for (std::size_t cut : {std::size_t{0}, whole.size() / 2, whole.size() - 1}) {
        table.stored.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        FUZZ_CHECK(!table.provider()->getAsset("/a/b.js").has_value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: lookUpEmbedded(quorvane::fuzz::asText(rest.data(), rest.size())); break;
    case 1: damagedStream(rest); break;
    case 2: compressedContent(rest); break;
    }
    return 0;
}

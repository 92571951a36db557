#include "context/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace quorvane {
namespace {

constexpr std::size_t decodeBufferSize = 4096;

struct BrotliDecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Decodes one whole Brotli stream through a fixed input and output buffer; nothing if the
// stream is damaged or ends early, never a partial result.
std::optional<std::vector<std::uint8_t>> decodeBrotliStream(std::span<const std::uint8_t> stored) {
    const std::unique_ptr<BrotliDecoderState, BrotliDecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::vector<std::uint8_t> output;
    output.reserve(stored.size());
    std::array<std::uint8_t, decodeBufferSize> input;
    std::array<std::uint8_t, decodeBufferSize> chunk;

    std::size_t consumed = 0;  // bytes of `stored` moved into `input` so far
    std::size_t availableIn = 0;
    const std::uint8_t* nextIn = input.data();
    std::size_t availableOut = chunk.size();
    std::uint8_t* nextOut = chunk.data();
    for (;;) {
        if (availableIn == 0 && consumed < stored.size()) {
            availableIn = std::min(decodeBufferSize, stored.size() - consumed);
            std::memcpy(input.data(), stored.data() + consumed, availableIn);
            consumed += availableIn;
            nextIn = input.data();
        }
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && consumed == stored.size())
            return std::nullopt;  // the stream ends early
        if (availableOut == 0 || result == BROTLI_DECODER_RESULT_SUCCESS) {
            output.insert(output.end(), chunk.data(), nextOut);
            availableOut = chunk.size();
            nextOut = chunk.data();
        }
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return output;
    }
}

class EmbeddedAssets final : public AssetProvider {
public:
    explicit EmbeddedAssets(AssetTable table) : table_(table) {}

    void setupAssets() const override {}

    std::optional<std::vector<std::uint8_t>> getAsset(std::string_view key) const override {
        const AssetEntry* entry = table_.assetMap.find(key);
        if (entry == nullptr) return std::nullopt;
        return decodeBrotliStream(entry->storedBytes);
    }

    AssetList listAssets() const override { return table_.assetMap.entries; }

    std::vector<CspHashEntry> cspHashesFor(std::string_view key) const override {
        std::vector<CspHashEntry> hashes(table_.globalCspHashes.begin(),
                                         table_.globalCspHashes.end());
        if (const PageCspEntry* page = table_.pageCspHashes.find(key))
            hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
        return hashes;
    }

private:
    AssetTable table_;
};

}  // namespace

std::unique_ptr<const AssetProvider> makeEmbeddedAssets(AssetTable table) {
    return std::make_unique<const EmbeddedAssets>(table);
}

}  // namespace quorvane

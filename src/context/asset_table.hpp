// The embedded web assets: every file of the asset folder, Brotli-compressed at build time and
// stored under its path, with the content-security-policy hashes that belong to the pages.
// All of it is constant data compiled into the program; the table owns and frees nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/perfect_hash_map.hpp"

namespace quorvane {

struct AssetEntry {
    std::string_view path;                      // "/" followed by "/"-separated components
    std::span<const std::uint8_t> storedBytes;  // one Brotli stream
};

enum class CspHashKind : std::uint8_t { Script = 0, Style = 1 };

struct CspHashEntry {
    CspHashKind kind;
    std::string_view text;  // the hash text that goes into the page's policy

    friend bool operator==(const CspHashEntry&, const CspHashEntry&) = default;
};

// The hashes that belong to one HTML asset alone.
struct PageCspEntry {
    std::string_view path;
    std::span<const CspHashEntry> hashes;
};

struct AssetTable {
    PerfectHashMap<AssetEntry> assetMap;
    std::span<const CspHashEntry> globalCspHashes;  // for every HTML asset
    PerfectHashMap<PageCspEntry> pageCspHashes;
};

// The table generated from the asset folder at build time (see quorvane_embed_assets).
AssetTable embeddedAssetTable();

// Every asset in slot order, as (path, storedBytes) still compressed; it borrows the table.
using AssetList = std::span<const AssetEntry>;

// The asset table's operations, as the window shell calls them.
class AssetProvider {
public:
    virtual ~AssetProvider() = default;

    // Called once by the shell during its set-up.
    virtual void setupAssets() const = 0;
    // The decompressed bytes stored under `key`, or nothing (absent key, damaged or cut-short
    // stream). Every call decodes afresh.
    virtual std::optional<std::vector<std::uint8_t>> getAsset(std::string_view key) const = 0;
    virtual AssetList listAssets() const = 0;
    // The global hashes, then those of the page `key`, in stored order.
    virtual std::vector<CspHashEntry> cspHashesFor(std::string_view key) const = 0;
};

// The provider that the application context owns: a heap copy of `table`.
std::unique_ptr<const AssetProvider> makeEmbeddedAssets(AssetTable table);

}  // namespace quorvane

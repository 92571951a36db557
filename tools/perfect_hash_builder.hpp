// Builds the layout of a PerfectHashMap by hash-and-displace: keys are hashed into buckets,
// the buckets are placed largest first, and each bucket gets the first displacement pair that
// puts all of its keys on free slots. The table has exactly one slot per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/perfect_hash_map.hpp"

namespace quorvane {

// The hash key tried first. Further keys follow from it deterministically, so the same keys
// always give the same layout.
inline constexpr std::uint64_t firstPerfectHashKey = 0xe207de9eb6020399ULL;

struct PerfectHashLayout {
    std::uint64_t hashKey;
    std::vector<DisplacementPair> displacements;  // one pair per bucket
    std::vector<std::size_t> slots;               // slots[s] = index of the key placed at slot s
};

// Throws std::runtime_error (with a message that says why) when the keys cannot be placed,
// for example when a key occurs twice.
PerfectHashLayout buildPerfectHash(std::span<const std::string_view> keys);

}  // namespace quorvane

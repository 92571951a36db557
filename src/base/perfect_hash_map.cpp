#include "base/perfect_hash_map.hpp"

namespace quorvane {

KeyHash hashMapKey(std::uint64_t hashKey, std::string_view key) {
    return splitKeyHash(sipHash13x128(0, hashKey, key));
}

std::optional<std::size_t> perfectHashSlot(std::uint64_t hashKey,
                                           std::span<const DisplacementPair> displacements,
                                           std::size_t entryCount, std::string_view key) {
    // A map without pairs holds no key; one with pairs but no entries is malformed and holds
    // none either. Neither is hashed or divided by.
    if (displacements.empty() || entryCount == 0) return std::nullopt;
    const KeyHash hash = hashMapKey(hashKey, key);
    const DisplacementPair pair =
        displacements[hash.g % static_cast<std::uint32_t>(displacements.size())];
    return displacedSlot(hash, pair, static_cast<std::uint32_t>(entryCount));
}

}  // namespace quorvane

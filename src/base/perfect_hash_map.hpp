// A constant map built by hash-and-displace perfect hashing: one hash and at most one key
// comparison per lookup. The build-time generator and the runtime lookup share the slot
// computation below, so a table always finds what the generator placed.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/siphash.hpp"

namespace quorvane {

// The displacement pair of one hash bucket.
struct DisplacementPair {
    std::uint32_t first;
    std::uint32_t second;

    friend bool operator==(const DisplacementPair&, const DisplacementPair&) = default;
};

// The three numbers that a key's hash contributes: g picks the bucket, f1 and f2 the slot.
struct KeyHash {
    std::uint32_t g;
    std::uint32_t f1;
    std::uint32_t f2;
};

// g: the upper half of the first output half; f1: its lower half; f2: the lower half of the
// second output half.
constexpr KeyHash splitKeyHash(const SipHash128& h) {
    return KeyHash{static_cast<std::uint32_t>(h.first >> 32), static_cast<std::uint32_t>(h.first),
                   static_cast<std::uint32_t>(h.second)};
}

// SipHash-1-3 (128-bit output) of the key's bytes, keyed with (0, hashKey).
KeyHash hashMapKey(std::uint64_t hashKey, std::string_view key);

// The slot of a key in a table of entryCount entries (entryCount > 0), given its bucket's pair.
inline std::uint32_t displacedSlot(const KeyHash& hash, DisplacementPair pair,
                                   std::uint32_t entryCount) {
    return (pair.first * hash.f1 + pair.second + hash.f2) % entryCount;
}

// The slot that the lookup would examine for `key`, or nothing for a map without pairs or
// entries (then nothing is hashed).
std::optional<std::size_t> perfectHashSlot(std::uint64_t hashKey,
                                           std::span<const DisplacementPair> displacements,
                                           std::size_t entryCount, std::string_view key);

// Entries of a map are keyed by their `path`.
template <typename Entry>
concept PathKeyedEntry = requires(const Entry& e) {
    { e.path } -> std::convertible_to<std::string_view>;
};

template <PathKeyedEntry Entry>
struct PerfectHashMap {
    std::uint64_t hashKey;
    std::span<const DisplacementPair> displacements;  // one pair per bucket
    std::span<const Entry> entries;                   // in slot order

    // The entry stored under exactly these bytes, or nullptr.
    const Entry* find(std::string_view key) const {
        const std::optional<std::size_t> slot =
            perfectHashSlot(hashKey, displacements, entries.size(), key);
        if (!slot) return nullptr;
        const Entry& entry = entries[*slot];
        return std::string_view{entry.path} == key ? &entry : nullptr;
    }
};

}  // namespace quorvane

#include "perfect_hash_builder.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

namespace quorvane {
namespace {

// Average number of keys per bucket.
constexpr std::size_t keysPerBucket = 5;
// How many hash keys are tried before the build gives up.
constexpr int maxHashKeys = 64;
constexpr std::size_t freeSlot = std::numeric_limits<std::size_t>::max();

std::uint64_t nextHashKey(std::uint64_t key) {
    // One step of splitmix64: a fixed, well-mixed sequence of candidate keys.
    std::uint64_t z = key + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Places every key with this hash key, or returns false if some bucket finds no pair.
bool tryPlace(std::span<const std::string_view> keys, std::uint64_t hashKey,
              PerfectHashLayout& layout) {
    const std::size_t n = keys.size();
    const auto entryCount = static_cast<std::uint32_t>(n);
    const std::size_t bucketCount = (n + keysPerBucket - 1) / keysPerBucket;

    std::vector<KeyHash> hashes;
    hashes.reserve(n);
    std::vector<std::vector<std::size_t>> buckets(bucketCount);
    for (std::size_t i = 0; i < n; ++i) {
        hashes.push_back(hashMapKey(hashKey, keys[i]));
        buckets[hashes.back().g % static_cast<std::uint32_t>(bucketCount)].push_back(i);
    }

    std::vector<std::size_t> order(bucketCount);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return buckets[a].size() > buckets[b].size();
    });

    layout.hashKey = hashKey;
    layout.displacements.assign(bucketCount, DisplacementPair{0, 0});
    layout.slots.assign(n, freeSlot);

    // Slots claimed by the pair under trial carry that trial's number.
    std::vector<std::uint64_t> claimedBy(n, 0);
    std::uint64_t trial = 0;
    std::vector<std::uint32_t> candidate;

    for (const std::size_t b : order) {
        const std::vector<std::size_t>& bucket = buckets[b];
        if (bucket.empty()) break;  // the rest are empty too and keep the pair (0, 0)
        bool placed = false;
        for (std::uint32_t d1 = 0; d1 < entryCount && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < entryCount && !placed; ++d2) {
                ++trial;
                candidate.clear();
                const DisplacementPair pair{d1, d2};
                bool fits = true;
                for (const std::size_t k : bucket) {
                    const std::uint32_t slot = displacedSlot(hashes[k], pair, entryCount);
                    if (layout.slots[slot] != freeSlot || claimedBy[slot] == trial) {
                        fits = false;
                        break;
                    }
                    claimedBy[slot] = trial;
                    candidate.push_back(slot);
                }
                if (!fits) continue;
                for (std::size_t i = 0; i < bucket.size(); ++i)
                    layout.slots[candidate[i]] = bucket[i];
                layout.displacements[b] = pair;
                placed = true;
            }
        }
        if (!placed) return false;
    }
    return true;
}

}  // namespace

PerfectHashLayout buildPerfectHash(std::span<const std::string_view> keys) {
    PerfectHashLayout layout{firstPerfectHashKey, {}, {}};
    if (keys.empty()) return layout;
    if (keys.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("too many keys for a perfect hash map: " +
                                 std::to_string(keys.size()));

    std::vector<std::string_view> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    if (const auto dup = std::adjacent_find(sorted.begin(), sorted.end()); dup != sorted.end())
        throw std::runtime_error("key \"" + std::string(*dup) + "\" occurs more than once");

    std::uint64_t hashKey = firstPerfectHashKey;
    for (int attempt = 0; attempt < maxHashKeys; ++attempt) {
        if (tryPlace(keys, hashKey, layout)) return layout;
        hashKey = nextHashKey(hashKey);
    }
    throw std::runtime_error("cannot place " + std::to_string(keys.size()) +
                             " keys in a perfect hash map after trying " +
                             std::to_string(maxHashKeys) + " hash keys");
}

}  // namespace quorvane

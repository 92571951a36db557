#pragma once
// Hash maps whose hashing is keyed from the system's cryptographic random source, so that the
// placement of keys cannot be predicted from outside.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvane {

struct HashSeed {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;

    // 16 fresh bytes from getrandom(2); throws std::system_error if the source fails.
    static HashSeed random();
    bool operator==(const HashSeed&) const = default;
};

// SipHash-1-3 of the key under a seed drawn when the hasher is made. Transparent, so a map can
// be searched with a std::string_view without building a std::string.
class SeededHasher {
public:
    using is_transparent = void;

    SeededHasher() : seed_(HashSeed::random()) {}
    explicit SeededHasher(HashSeed seed) : seed_(seed) {}

    std::size_t operator()(std::string_view key) const noexcept;
    const HashSeed& seed() const noexcept { return seed_; }

private:
    HashSeed seed_;
};

// A text-keyed map, randomly seeded when it is made. Equality compares contents only.
template <class Value>
using SeededHashMap = std::unordered_map<std::string, Value, SeededHasher, std::equal_to<>>;

}  // namespace quorvane

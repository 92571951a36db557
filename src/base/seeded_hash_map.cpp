#include "base/seeded_hash_map.hpp"

#include <cstring>
#include <system_error>

#include "base/random_bytes.hpp"
#include "base/siphash.hpp"

namespace quorvane {

HashSeed HashSeed::random() {
    std::uint8_t bytes[16];
    if (const int code = fillRandomBytes(bytes); code != 0) {
        throw std::system_error(code, std::generic_category(), "getrandom");
    }
    HashSeed seed;
    std::memcpy(&seed.k0, bytes, sizeof seed.k0);
    std::memcpy(&seed.k1, bytes + sizeof seed.k0, sizeof seed.k1);
    return seed;
}

std::size_t SeededHasher::operator()(std::string_view key) const noexcept {
    return static_cast<std::size_t>(sipHash13x128(seed_.k0, seed_.k1, key).first);
}

}  // namespace quorvane

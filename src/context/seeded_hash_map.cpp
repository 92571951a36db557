#include "seeded_hash_map.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "siphash.hpp"

namespace quorvane {

HashSeed HashSeed::random() {
    std::uint8_t bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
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

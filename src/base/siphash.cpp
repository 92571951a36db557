#include "base/siphash.hpp"

#include <bit>

namespace quorvane {
namespace {

struct SipState {
    std::uint64_t v0;
    std::uint64_t v1;
    std::uint64_t v2;
    std::uint64_t v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }

    void finalizationRounds() {
        round();
        round();
        round();
    }

    std::uint64_t folded() const { return v0 ^ v1 ^ v2 ^ v3; }
};

std::uint64_t readLittleEndian64(const std::uint8_t* p) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

}  // namespace

SipHash128 sipHash13x128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> msg) {
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    s.v1 ^= 0xee;

    const std::size_t wholeWords = msg.size() / 8;
    for (std::size_t i = 0; i < wholeWords; ++i) s.compress(readLittleEndian64(msg.data() + 8 * i));

    // The last word: the remaining bytes, and the message length's low byte on top.
    std::uint64_t last = static_cast<std::uint64_t>(msg.size()) << 56;
    const std::size_t tail = msg.size() % 8;
    for (std::size_t i = 0; i < tail; ++i)
        last |= static_cast<std::uint64_t>(msg[8 * wholeWords + i]) << (8 * i);
    s.compress(last);

    s.v2 ^= 0xee;
    s.finalizationRounds();
    const std::uint64_t first = s.folded();

    s.v1 ^= 0xdd;
    s.finalizationRounds();
    return SipHash128{first, s.folded()};
}

SipHash128 sipHash13x128(std::uint64_t k0, std::uint64_t k1, std::string_view msg) {
    return sipHash13x128(k0, k1,
                         std::span{reinterpret_cast<const std::uint8_t*>(msg.data()), msg.size()});
}

}  // namespace quorvane

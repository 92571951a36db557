// SipHash-1-3 with 128-bit output: one compression round per message word, three
// finalization rounds, the published 128-bit variant of the state set-up and finalization.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorvane {

// The two 64-bit output halves, in the order they are produced.
struct SipHash128 {
    std::uint64_t first;
    std::uint64_t second;

    friend bool operator==(const SipHash128&, const SipHash128&) = default;
};

SipHash128 sipHash13x128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> msg);

// The same hash over the bytes of a text.
SipHash128 sipHash13x128(std::uint64_t k0, std::uint64_t k1, std::string_view msg);

}  // namespace quorvane

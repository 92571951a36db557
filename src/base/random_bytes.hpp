#pragma once
// Bytes from the system's cryptographic random source.

#include <cstdint>
#include <span>

namespace quorvane {

// Fills `bytes` from getrandom(2), retrying when a signal interrupts it. Returns 0, or the errno
// value of the call that failed (then `bytes` may be partly filled).
int fillRandomBytes(std::span<std::uint8_t> bytes);

}  // namespace quorvane

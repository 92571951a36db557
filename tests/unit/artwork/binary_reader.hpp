#pragma once
// Bounds-checked reads of fixed-width integers from a byte buffer, for the tests' file readers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace quorvane::test {

inline std::span<const std::uint8_t> bytesAt(std::span<const std::uint8_t> data, std::size_t offset,
                                             std::size_t count) {
    if (offset > data.size() || count > data.size() - offset) {
        throw std::out_of_range("read of " + std::to_string(count) + " bytes at offset " +
                                std::to_string(offset) + " runs past the end (" +
                                std::to_string(data.size()) + " bytes)");
    }
    return data.subspan(offset, count);
}

inline std::uint16_t le16(std::span<const std::uint8_t> data, std::size_t offset) {
    const auto b = bytesAt(data, offset, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

inline std::uint32_t le32(std::span<const std::uint8_t> data, std::size_t offset) {
    const auto b = bytesAt(data, offset, 4);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

inline std::uint32_t be32(std::span<const std::uint8_t> data, std::size_t offset) {
    const auto b = bytesAt(data, offset, 4);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
           std::uint32_t{b[3]};
}

inline std::string asciiAt(std::span<const std::uint8_t> data, std::size_t offset,
                           std::size_t count) {
    const auto b = bytesAt(data, offset, count);
    return {b.begin(), b.end()};
}

}  // namespace quorvane::test

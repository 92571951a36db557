#pragma once
// Hexadecimal digits: their values in either case, and bytes written as two small-letter digits.

#include <cstdint>
#include <string>

namespace quorvane {

// The value of a hexadecimal digit in either case, or -1.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte that the two hexadecimal digits `high` and `low` (either case) spell, or -1.
constexpr int hexByteValue(char high, char low) {
    const int h = hexDigitValue(high);
    const int l = hexDigitValue(low);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

// The small-letter hexadecimal digit of `value` (0 to 15).
constexpr char hexDigit(unsigned value) { return "0123456789abcdef"[value & 0xFU]; }

// Appends `byte` as two small-letter hexadecimal digits, such as "0a".
inline void appendHexByte(std::string& out, std::uint8_t byte) {
    out += hexDigit(byte >> 4U);
    out += hexDigit(byte);
}

}  // namespace quorvane

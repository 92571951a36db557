#pragma once
// Byte-wise ASCII helpers for texts whose other bytes pass through unchanged.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

// `c` with an ASCII capital letter made small.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with its ASCII capital letters made small.
inline std::string asciiLowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

// Whether `text` is `lower` (which has no capital letters) but for the case of ASCII letters.
constexpr bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (asciiLower(text[i]) != lower[i]) return false;
    }
    return true;
}

}  // namespace quorvane

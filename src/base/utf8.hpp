#pragma once
// Stepping over UTF-8 text. Two rules, for two jobs:
// - Character boundaries go by the bytes alone: every byte that is not a continuation byte
//   (10xxxxxx) starts a character. Cutting a text there never splits a well-formed sequence and
//   keeps ill-formed bytes as they are, which is all that a cut needs.
// - Well-formedness is Unicode's: no overlong forms, no surrogates, nothing above U+10FFFF.
//   utf8SequenceLength also tells how much of an ill-formed part to replace, one U+FFFD for
//   each maximal ill-formed part.

#include <cstddef>
#include <string_view>

namespace quorvane {

// Whether `c` is a UTF-8 continuation byte, 10xxxxxx.
constexpr bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// The last character boundary of `text` at or before `at` (the end of `text` when `at` is past it).
constexpr std::size_t utf8BoundaryAtOrBefore(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    while (at > 0 && isUtf8Continuation(text[at])) --at;
    return at;
}

// The first character boundary of `text` at or after `at` (the end of `text` when `at` is past it).
constexpr std::size_t utf8BoundaryAtOrAfter(std::string_view text, std::size_t at) {
    while (at < text.size() && isUtf8Continuation(text[at])) ++at;
    return at < text.size() ? at : text.size();
}

// Length of the well-formed UTF-8 sequence at the start of `bytes` (which is not empty), or of
// its longest well-formed prefix (at least 1) negated when it is not well formed: that prefix is
// a maximal ill-formed part.
constexpr int utf8SequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (index >= bytes.size()) return -i;
        const unsigned char next = byte(index);
        if (next < low || next > high) return -i;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// Whether the whole of `text` is well-formed UTF-8.
constexpr bool isWellFormedUtf8(std::string_view text) {
    while (!text.empty()) {
        const int length = utf8SequenceLength(text);
        if (length < 0) return false;
        text.remove_prefix(static_cast<std::size_t>(length));
    }
    return true;
}

}  // namespace quorvane

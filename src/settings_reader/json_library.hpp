#pragma once
// What the window-settings reader relies on in nlohmann::json beyond its documented interface,
// with the reason for each. tests/unit/settings_reader/json_library_test.cpp states each one, so
// that a library that behaves otherwise fails there instead of changing what the user is told.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/debug_text.hpp"

namespace quorvane::settings_json {

using Json = nlohmann::json;

// Hands the input to the parser and keeps, where the handler can see it, how far the parser has
// read. The parser takes the input through it one byte at a time and reads ahead only to end a
// number: when it tells the handler of a key, a string, a literal or the start or end of a
// container, it is just past it; of a number, `numberLookAhead` bytes past it (none at the end
// of the input). From there the reader looks ahead of the parser, to refuse a colour text or a
// short array that runs too long before the parser reads the rest of it.
class TrackedInput {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedInput(const char* at, const char** readUpTo) : at_(at), readUpTo_(readUpTo) {}

    reference operator*() const { return *at_; }
    TrackedInput& operator++() {
        *readUpTo_ = ++at_;
        return *this;
    }
    TrackedInput operator++(int) {
        TrackedInput before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackedInput& other) const { return at_ == other.at_; }

private:
    const char* at_;
    const char** readUpTo_;
};
constexpr std::size_t numberLookAhead = 1;

// A number beyond the range of a double comes as a parse error with this id and the number's
// text as the token, so that the reader can name the setting it was for ("number out of range
// for `width`: 1e400 ...") instead of giving a syntax error.
constexpr int numberOverflowId = 406;

// `text` after `out`, with bytes outside ASCII written as \xNN.
inline void appendAscii(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80U) {
            out += c;
        } else {
            appendByteEscape(out, byte);
        }
    }
}

// The parser's message for a syntax error, which the user reads after "invalid JSON: ": the
// library's wording without its "[json.exception...] " tag, bytes outside ASCII written as \xNN
// (it may quote ill-formed input). The last token read, `token`, stands in it between single
// quotes and can be as long as the input: one longer than `limit` bytes is shown by its last
// `limit` bytes, where the parser stopped, after "...".
inline std::string parserMessage(std::string_view what, std::string_view token, std::size_t limit) {
    if (const auto tagEnd = what.find("] "); what.starts_with("[") && tagEnd != what.npos) {
        what.remove_prefix(tagEnd + 2);
    }
    std::string_view before = what;
    std::string_view tokenShown;
    std::string_view after;
    if (token.size() > limit) {
        for (auto quote = what.find('\''); quote != what.npos; quote = what.find('\'', quote + 1)) {
            const std::string_view rest = what.substr(quote + 1);
            if (rest.starts_with(token) && rest.substr(token.size()).starts_with('\'')) {
                before = what.substr(0, quote + 1);
                tokenShown = token.substr(token.size() - limit);
                after = rest.substr(token.size());
                break;
            }
        }
    }
    std::string out;
    appendAscii(out, before);
    if (!tokenShown.empty()) {
        out += "...";
        appendAscii(out, tokenShown);
        appendAscii(out, after);
    }
    return out;
}

// The parser takes a NUL byte for the end of the input, which would let anything after one
// through, though JSON text never holds one. The message for the first NUL byte in `json`,
// worded and placed as the parser's own are (the column counts the bytes of the line up to and
// with the byte at fault), or nothing when there is none.
inline std::optional<std::string> nulByteMessage(std::string_view json) {
    const auto nul = json.find('\0');
    if (nul == json.npos) return std::nullopt;
    const auto lineStart = json.rfind('\n', nul) + 1;  // 0 on the first line
    const auto lines =
        std::count(json.begin(), json.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    return "parse error at line " + std::to_string(lines + 1) + ", column " +
           std::to_string(nul - lineStart + 1) + ": a NUL byte, which JSON text never holds";
}

// A number as a message shows it, as the library writes back what it read: an integer as
// written, any other number in the shortest form that reads back the same, with ".0" when that
// form is integral ("256.0"), and with an exponent when it is long ("1e+20").
inline std::string numberText(const Json& number) { return number.dump(); }

}  // namespace quorvane::settings_json

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace quorvane {
namespace {

using namespace std::string_view_literals;

// Unicode's table of well-formed sequences, at the edges of each row, and the maximal
// ill-formed parts of what falls outside it.
TEST(Utf8, MeasuresTheSequenceAtTheStart) {
    struct Case {
        std::string_view bytes;
        int length;
    };
    const Case cases[] = {
        {"\x00"sv, 1},
        {"a"sv, 1},
        {"\x7F"sv, 1},
        {"ab"sv, 1},
        // Two bytes: C2..DF then 80..BF.
        {"\xC2\x80"sv, 2},
        {"\xDF\xBF"sv, 2},
        {"\xC3\xA9z"sv, 2},
        // Three bytes: E0 needs A0..BF, ED 80..9F (no surrogates).
        {"\xE0\xA0\x80"sv, 3},
        {"\xE1\x80\x80"sv, 3},
        {"\xEC\xBF\xBF"sv, 3},
        {"\xED\x9F\xBF"sv, 3},
        {"\xEE\x80\x80"sv, 3},
        {"\xEF\xBF\xBF"sv, 3},
        // Four bytes: F0 needs 90..BF, F4 80..8F (nothing above U+10FFFF).
        {"\xF0\x90\x80\x80"sv, 4},
        {"\xF1\x80\x80\x80"sv, 4},
        {"\xF3\xBF\xBF\xBF"sv, 4},
        {"\xF4\x8F\xBF\xBF"sv, 4},
        // A continuation byte alone, and lead bytes that never start a sequence.
        {"\x80"sv, -1},
        {"\xBF"sv, -1},
        {"\xC0\x80"sv, -1},
        {"\xC1\xBF"sv, -1},
        {"\xF5\x80\x80\x80"sv, -1},
        {"\xF8\x88\x80\x80\x80"sv, -1},
        {"\xFF"sv, -1},
        // Overlong forms and surrogates end after the lead byte.
        {"\xE0\x9F\xBF"sv, -1},
        {"\xED\xA0\x80"sv, -1},
        {"\xED\xBF\xBF"sv, -1},
        {"\xF0\x8F\xBF\xBF"sv, -1},
        {"\xF4\x90\x80\x80"sv, -1},
        // A sequence cut short, by the end or by another byte, keeps its well-formed prefix.
        {"\xC3"sv, -1},
        {"\xC3"
         "a"sv,
         -1},
        {"\xE2\x82"sv, -2},
        {"\xE2\x82"
         "a"sv,
         -2},
        {"\xE2"
         "\xC3\xA9"sv,
         -1},
        {"\xF0\x9F\x98"sv, -3},
        {"\xF0\x9F\x98\xC0"sv, -3},
        {"\xF4\x8F"sv, -2},
    };
    for (const auto& c : cases) {
        std::string hex;
        for (const char b : c.bytes) hex += std::to_string(static_cast<unsigned char>(b)) + " ";
        EXPECT_EQ(utf8SequenceLength(c.bytes), c.length) << hex;
    }
}

TEST(Utf8, TellsWhetherAWholeTextIsWellFormed) {
    struct Case {
        std::string_view text;
        bool wellFormed;
    };
    const Case cases[] = {
        {""sv, true},
        {"asset/caf\xC3\xA9.html"sv, true},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF"sv, true},
        {"a\0b"sv, true},
        {"caf\xC3"sv, false},           // cut at the end
        {"\xC0\xAF"sv, false},          // overlong "/"
        {"\xED\xA0\x80"sv, false},      // a surrogate
        {"\xF4\x90\x80\x80"sv, false},  // above U+10FFFF
        {"ok\x80"sv, false},            // a continuation byte alone
    };
    for (const auto& c : cases) EXPECT_EQ(isWellFormedUtf8(c.text), c.wellFormed) << c.text;
}

// Boundaries go by the bytes alone, ill-formed ones included.
TEST(Utf8, FindsCharacterBoundariesOnEitherSide) {
    struct Case {
        std::string_view text;
        std::size_t at;
        std::size_t before;
        std::size_t after;
    };
    const Case cases[] = {
        {""sv, 0, 0, 0},
        {"abc"sv, 1, 1, 1},
        {"abc"sv, 3, 3, 3},
        {"abc"sv, 9, 3, 3},
        {"a\xC3\xA9"
         "b"sv,
         1, 1, 1},
        {"a\xC3\xA9"
         "b"sv,
         2, 1, 3},
        {"a\xE2\x82\xAC"sv, 2, 1, 4},
        {"a\xE2\x82\xAC"sv, 3, 1, 4},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80"sv, 5, 4, 8},
        {"\x80\x80\x80"sv, 2, 0, 3},  // continuation bytes only
        {"a\x80\x80\x80"
         "b"sv,
         2, 0, 4},                    // a run of them after a lead byte
        {"\xC3\xC3\xC3"sv, 1, 1, 1},  // lead bytes without continuation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at << " of " << c.text.size());
        EXPECT_EQ(utf8BoundaryAtOrBefore(c.text, c.at), c.before);
        EXPECT_EQ(utf8BoundaryAtOrAfter(c.text, c.at), c.after);
    }
}

}  // namespace
}  // namespace quorvane

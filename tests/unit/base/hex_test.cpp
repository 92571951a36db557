#include <gtest/gtest.h>

#include <string>

#include "base/hex.hpp"

namespace quorvane {
namespace {

TEST(Hex, ReadsDigitsInEitherCase) {
    const std::string digits = "0123456789abcdefABCDEF";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(hexDigitValue(digits[i]), i < 16 ? static_cast<int>(i) : static_cast<int>(i) - 6)
            << digits[i];
    }
    for (const char c : std::string("/:@`gG \0\x80\xff", 10)) {
        EXPECT_EQ(hexDigitValue(c), -1) << static_cast<int>(static_cast<unsigned char>(c));
    }
}

TEST(Hex, ReadsBytesFromTwoDigits) {
    struct Case {
        char high;
        char low;
        int value;
    };
    const Case cases[] = {
        {'0', '0', 0},    {'0', 'a', 10}, {'7', 'F', 0x7F}, {'8', '0', 0x80},
        {'F', 'f', 0xFF}, {'g', '0', -1}, {'0', 'g', -1},   {' ', '1', -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexByteValue(c.high, c.low), c.value) << c.high << c.low;
    }
}

TEST(Hex, WritesEveryByteAsTwoSmallLetterDigitsThatReadBack) {
    struct Case {
        std::uint8_t byte;
        const char* text;
    };
    const Case cases[] = {{0x00, "x00"}, {0x0f, "x0f"}, {0x10, "x10"},
                          {0x7f, "x7f"}, {0xa5, "xa5"}, {0xff, "xff"}};
    for (const auto& c : cases) {
        std::string out = "x";
        appendHexByte(out, c.byte);
        EXPECT_EQ(out, c.text);
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::string out;
        appendHexByte(out, static_cast<std::uint8_t>(byte));
        ASSERT_EQ(out.size(), 2U);
        EXPECT_EQ(out.find_first_not_of("0123456789abcdef"), std::string::npos) << out;
        EXPECT_EQ(hexByteValue(out[0], out[1]), static_cast<int>(byte));
    }
    EXPECT_EQ(hexDigit(0), '0');
    EXPECT_EQ(hexDigit(15), 'f');
}

}  // namespace
}  // namespace quorvane

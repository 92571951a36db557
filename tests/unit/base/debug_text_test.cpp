#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/debug_text.hpp"

namespace quorvane {
namespace {

using namespace std::string_view_literals;

TEST(DebugText, QuotesAndEscapesEachClassOfByte) {
    struct Case {
        std::string_view text;
        std::string_view quoted;
    };
    const Case cases[] = {
        {""sv, R"("")"sv},
        {"plain text, 1.0"sv, R"("plain text, 1.0")"sv},
        {"say \"hi\""sv, R"("say \"hi\"")"sv},
        {"C:\\path"sv, R"("C:\\path")"sv},
        {"a\nb\rc\td"sv, R"("a\nb\rc\td")"sv},
        {"\0\x01\x1b\x1f"sv, R"("\x00\x01\x1b\x1f")"sv},
        {"del\x7f"sv, R"("del\x7f")"sv},
        {"\x20~'"sv, R"(" ~'")"sv},
        // Bytes above 0x7F, well-formed or not, are kept.
        {"caf\xC3\xA9 \x80\xFF"sv, "\"caf\xC3\xA9 \x80\xFF\""sv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(debugQuoted(c.text), c.quoted);
        std::string appended = "q=";
        appendDebugQuoted(appended, c.text);
        EXPECT_EQ(appended, "q=" + std::string(c.quoted));
        std::string escaped = "e=";
        appendDebugEscaped(escaped, c.text);
        EXPECT_EQ(escaped, "e=" + std::string(c.quoted.substr(1, c.quoted.size() - 2)));
    }
}

TEST(DebugText, EscapesAByteAsTwoSmallLetterDigits) {
    const unsigned char bytes[] = {0x00, 0x0a, 0x7f, 0x80, 0xc3, 0xff};
    std::string out;
    for (const unsigned char byte : bytes) appendByteEscape(out, byte);
    EXPECT_EQ(out, R"(\x00\x0a\x7f\x80\xc3\xff)");
}

TEST(DebugText, WritesTheFieldsOfAStruct) {
    EXPECT_EQ(debugStruct("Os", {{"code", "2"},
                                 {"kind", "NotFound"},
                                 {"message", debugQuoted("No such file or directory")}}),
              R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
    EXPECT_EQ(debugStruct("One", {{"input", debugQuoted("")}}), R"(One { input: "" })");
}

}  // namespace
}  // namespace quorvane

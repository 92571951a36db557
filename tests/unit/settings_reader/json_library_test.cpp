// The behaviour of nlohmann::json that the window-settings reader relies on beyond the library's
// documented interface, stated against the library itself. Each test names what the user would
// see change if a newer library behaved otherwise.

#include "settings_reader/json_library.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::settings_json {
namespace {

using namespace std::string_view_literals;

// Parses `json` through TrackedInput and notes, for each event, how much of the input the parser
// had read when it told of it; and, for a parse error, what it reported.
class Recorder final : public nlohmann::json_sax<Json> {
public:
    struct Event {
        std::string name;
        std::string_view readSoFar;
        bool operator==(const Event&) const = default;
    };

    explicit Recorder(std::string_view json) : json_(json), readUpTo_(json.data()) {
        const char* const end = json.data() + json.size();
        parsed =
            Json::sax_parse(TrackedInput(json.data(), &readUpTo_), TrackedInput(end, &readUpTo_),
                            this, Json::input_format_t::json, /*strict=*/true);
    }

    bool parsed = false;
    std::vector<Event> events;
    int errorId = 0;
    std::string errorToken;
    std::string errorWhat;

    bool null() override { return note("null"); }
    bool boolean(bool) override { return note("boolean"); }
    bool number_integer(number_integer_t) override { return note("number"); }
    bool number_unsigned(number_unsigned_t) override { return note("number"); }
    bool number_float(number_float_t, const string_t&) override { return note("number"); }
    bool string(string_t&) override { return note("string"); }
    bool binary(binary_t&) override { return note("binary"); }
    bool start_object(std::size_t) override { return note("start_object"); }
    bool key(string_t&) override { return note("key"); }
    bool end_object() override { return note("end_object"); }
    bool start_array(std::size_t) override { return note("start_array"); }
    bool end_array() override { return note("end_array"); }
    bool parse_error(std::size_t, const std::string& token,
                     const nlohmann::detail::exception& ex) override {
        errorId = ex.id;
        errorToken = token;
        errorWhat = ex.what();
        return false;
    }

private:
    bool note(std::string name) {
        events.push_back(
            {std::move(name), json_.substr(0, static_cast<std::size_t>(readUpTo_ - json_.data()))});
        return true;
    }

    std::string_view json_;
    const char* readUpTo_;
};

// The reader measures a colour text, and looks for a comma after an array's last allowed
// element, in the input just ahead of the parser. If the parser read further (or less) before
// telling of a value, "found a longer text" and "found more than 4" would be given for the wrong
// values, or only after the whole of a huge value had been read.
TEST(JsonLibrary, ReadsAheadOnlyToEndANumber) {
    SCOPED_TRACE("if this fails, short values are measured at the wrong place of the input");
    const std::string_view json = R"({"k" : "ab","n":[12,-3.5e1 ,true,null,[]],"o":{}})";
    const Recorder recorder(json);
    ASSERT_TRUE(recorder.parsed);
    using E = Recorder::Event;
    const std::vector<E> expected = {
        {"start_object", R"({)"},
        {"key", R"({"k")"},  // not past the white space after the key
        {"string", R"({"k" : "ab")"},
        {"key", R"({"k" : "ab","n")"},
        {"start_array", R"({"k" : "ab","n":[)"},
        {"number", R"({"k" : "ab","n":[12,)"},  // one byte past: the comma
        {"number", R"({"k" : "ab","n":[12,-3.5e1 )"},
        {"boolean", R"({"k" : "ab","n":[12,-3.5e1 ,true)"},
        {"null", R"({"k" : "ab","n":[12,-3.5e1 ,true,null)"},
        {"start_array", R"({"k" : "ab","n":[12,-3.5e1 ,true,null,[)"},
        {"end_array", R"({"k" : "ab","n":[12,-3.5e1 ,true,null,[])"},
        {"end_array", R"({"k" : "ab","n":[12,-3.5e1 ,true,null,[]])"},
        {"key", R"({"k" : "ab","n":[12,-3.5e1 ,true,null,[]],"o")"},
        {"start_object", R"({"k" : "ab","n":[12,-3.5e1 ,true,null,[]],"o":{)"},
        {"end_object", R"({"k" : "ab","n":[12,-3.5e1 ,true,null,[]],"o":{})"},
        {"end_object", json},
    };
    EXPECT_EQ(recorder.events, expected);
    static_assert(numberLookAhead == 1);
    // At the end of the input there is nothing to read past a number.
    EXPECT_EQ(Recorder("12").events, (std::vector<E>{{"number", "12"}}));
}

// If a number beyond a double came otherwise, "number out of range for `width`: 1e400 does not
// fit a 64-bit floating-point number" would become a syntax error, or lose the number's text.
TEST(JsonLibrary, ReportsANumberBeyondADoubleByItsIdAndText) {
    SCOPED_TRACE("if this fails, an overflowing number is no longer named with its setting");
    for (const std::string& number :
         {std::string("1e400"), std::string("-1E999"), "1" + std::string(400, '0')}) {
        SCOPED_TRACE(number);
        const Recorder recorder(R"({"w": )" + std::string(number) + "}");
        EXPECT_FALSE(recorder.parsed);
        EXPECT_EQ(recorder.errorId, numberOverflowId);
        EXPECT_EQ(recorder.errorToken, number);
        // Reported before anything after the key, so the reader still knows whose value it is.
        ASSERT_FALSE(recorder.events.empty());
        EXPECT_EQ(recorder.events.back().name, "key");
    }
    // An integer too long for 64 bits is a floating-point number, not an overflow.
    EXPECT_TRUE(Recorder(R"({"w": 99999999999999999999})").parsed);
}

// The user reads the parser's own message after "invalid JSON: ". If its wording, its tag or the
// way it quotes the last token changed, these messages would change with it, and a long token
// might no longer be cut to its end.
TEST(JsonLibrary, WordsSyntaxErrorsAsTheUserReadsThem) {
    SCOPED_TRACE("if this fails, the text after \"invalid JSON: \" changes");
    const std::string longText(100, 'a');
    struct Case {
        std::string json;
        std::string message;  // parserMessage with a limit of 64 bytes
    };
    const Case cases[] = {
        {"",
         "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
         "input; expected '[', '{', or a literal"},
        {"{}\n}",
         "parse error at line 2, column 1: syntax error while parsing value - unexpected '}'; "
         "expected end of input"},
        {R"({"w" 1})",
         "parse error at line 1, column 6: syntax error while parsing object separator - "
         "unexpected number literal; expected ':'"},
        {R"({"w": 01})",
         "parse error at line 1, column 8: syntax error while parsing object - unexpected number "
         "literal; expected '}'"},
        {"{\"t\": \"\xff\"}",
         "parse error at line 1, column 8: syntax error while parsing value - invalid string: "
         "ill-formed UTF-8 byte; last read: '\"\\xff'"},
        {"{\"t\": \"\x01\"}",
         "parse error at line 1, column 8: syntax error while parsing value - invalid string: "
         "control character U+0001 (SOH) must be escaped to \\u0001; last read: '\"<U+0001>'"},
        {R"({"t": ")" + longText,
         "parse error at line 1, column 108: syntax error while parsing value - invalid string: "
         "missing closing quote; last read: '..." +
             std::string(64, 'a') + "'"},
        {"1" + std::string(400, '0') + "e1",
         "number overflow parsing '..." + std::string(62, '0') + "e1'"},
    };
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(json.substr(0, 20));
        const Recorder recorder(json);
        ASSERT_FALSE(recorder.parsed);
        EXPECT_EQ(std::string_view(recorder.errorWhat).substr(0, 16), "[json.exception.");
        EXPECT_EQ(parserMessage(recorder.errorWhat, recorder.errorToken, 64), message);
    }
}

// The lexer ends the input at a NUL byte, so the reader refuses one itself, placed as the parser
// places a fault at the same byte. If the lexer read on, or counted lines or columns otherwise,
// the NUL byte's message would stand at another place than the parser's messages.
TEST(JsonLibrary, EndsTheInputAtANulByteAndPlacesFaultsByLineAndColumn) {
    SCOPED_TRACE("if this fails, the NUL byte's line and column disagree with the parser's");
    const std::string withNul("{}\0garbage", 10);
    EXPECT_TRUE(Json::accept(withNul.begin(), withNul.end()));
    // Each input has a NUL byte, and then an unexpected byte 'x', at the same place.
    for (const std::string_view json : {"\0"sv, "{}\0"sv, "{}\n\0{"sv, "{}\n\n  \0"sv}) {
        std::string other(json);
        other[json.find('\0')] = 'x';
        SCOPED_TRACE(other);
        const Recorder recorder(other);
        ASSERT_FALSE(recorder.parsed);
        const std::string placed = parserMessage(recorder.errorWhat, recorder.errorToken, 64);
        const auto nul = nulByteMessage(json);
        ASSERT_TRUE(nul.has_value());
        const std::string place = placed.substr(0, placed.find(": ") + 2);
        EXPECT_EQ(nul->substr(0, place.size()), place);
        EXPECT_EQ(nul->substr(place.size()), "a NUL byte, which JSON text never holds");
    }
    EXPECT_EQ(nulByteMessage("{}"), std::nullopt);
}

// Messages name a number as the library writes back what it read ("found the number 256.0"). If
// that changed, so would every message that shows a number.
TEST(JsonLibrary, WritesNumbersBackAsMessagesShowThem) {
    SCOPED_TRACE("if this fails, \"found the number ...\" shows numbers otherwise");
    struct Case {
        const char* written;
        const char* shown;
    };
    const Case cases[] = {
        {"1", "1"},
        {"-1", "-1"},
        {"-0", "0"},
        {"-0.0", "-0.0"},
        {"1.5", "1.5"},
        {"1e2", "100.0"},
        {"2.56e2", "256.0"},
        {"-1.0", "-1.0"},
        {"0.1", "0.1"},
        {"1e-7", "1e-07"},
        {"99999999999999999999", "1e+20"},
        {"18446744073709551615", "18446744073709551615"},
    };
    for (const auto& [written, shown] : cases) {
        SCOPED_TRACE(written);
        EXPECT_EQ(numberText(Json::parse(written)), shown);
    }
}

}  // namespace
}  // namespace quorvane::settings_json

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/semver.hpp"

namespace quorvane {
namespace {

using Kind = SemverParseError::Kind;
using Part = SemverParseError::Part;
using Ids = std::vector<std::string>;

SemanticVersion parsed(std::string_view text) {
    auto result = parseSemanticVersion(text);
    if (auto* error = std::get_if<SemverParseError>(&result)) {
        ADD_FAILURE() << text << ": " << error->debugForm();
        return {};
    }
    return std::get<SemanticVersion>(result);
}

TEST(SemanticVersion, ParsesValidVersions) {
    struct Case {
        const char* text;
        SemanticVersion expected;
    };
    const Case cases[] = {
        {"1.0.0", {1, 0, 0, {}, {}}},
        {"0.0.0", {0, 0, 0, {}, {}}},
        {"10.20.30", {10, 20, 30, {}, {}}},
        {"18446744073709551615.18446744073709551615.18446744073709551615",
         {UINT64_MAX, UINT64_MAX, UINT64_MAX, {}, {}}},
        {"1.2.3-alpha.1+build.5", {1, 2, 3, Ids{"alpha", "1"}, Ids{"build", "5"}}},
        {"1.0.0-0.3.7", {1, 0, 0, Ids{"0", "3", "7"}, {}}},
        {"1.0.0-x-y-z.--", {1, 0, 0, Ids{"x-y-z", "--"}, {}}},
        {"1.0.0-0a.00a", {1, 0, 0, Ids{"0a", "00a"}, {}}},
        {"1.0.0+0001.exp-sha.5114f85", {1, 0, 0, {}, Ids{"0001", "exp-sha", "5114f85"}}},
        {"1.0.0-99999999999999999999999", {1, 0, 0, Ids{"99999999999999999999999"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SemanticVersion version = parsed(c.text);
        EXPECT_EQ(version, c.expected);
        EXPECT_EQ(version.text(), c.text);
    }
}

TEST(SemanticVersion, RejectsInvalidVersionsSayingWhatAndWhere) {
    struct Case {
        const char* text;
        Kind kind;
        Part part;
        std::size_t position;
    };
    const Case cases[] = {
        {"1.0", Kind::UnexpectedEnd, Part::Patch, 3},
        {"1.0.", Kind::UnexpectedEnd, Part::Patch, 4},
        {"", Kind::UnexpectedEnd, Part::Major, 0},
        {"1", Kind::UnexpectedEnd, Part::Minor, 1},
        {"01.0.0", Kind::LeadingZero, Part::Major, 0},
        {"1.02.0", Kind::LeadingZero, Part::Minor, 2},
        {"1.0.00", Kind::LeadingZero, Part::Patch, 4},
        {"18446744073709551616.0.0", Kind::Overflow, Part::Major, 0},
        {"1.0.99999999999999999999", Kind::Overflow, Part::Patch, 4},
        {"1.0.0-", Kind::EmptyIdentifier, Part::PreRelease, 6},
        {"1.0.0-a..b", Kind::EmptyIdentifier, Part::PreRelease, 8},
        {"1.0.0-+b", Kind::EmptyIdentifier, Part::PreRelease, 6},
        {"1.0.0+", Kind::EmptyIdentifier, Part::Build, 6},
        {"1.0.0+a.", Kind::EmptyIdentifier, Part::Build, 8},
        {"1.0.0-01", Kind::LeadingZero, Part::PreRelease, 6},
        {"1.0.0-a.00", Kind::LeadingZero, Part::PreRelease, 8},
        {"v1.0.0", Kind::UnexpectedCharacter, Part::Major, 0},
        {"-1.0.0", Kind::UnexpectedCharacter, Part::Major, 0},
        {" 1.0.0", Kind::UnexpectedCharacter, Part::Major, 0},
        {"1.0.0 ", Kind::UnexpectedCharacter, Part::Patch, 5},
        {"1.x.0", Kind::UnexpectedCharacter, Part::Minor, 2},
        {"1..0", Kind::UnexpectedCharacter, Part::Minor, 2},
        {"1x.0.0", Kind::UnexpectedCharacter, Part::Major, 1},
        {"1.0.0.0", Kind::UnexpectedCharacter, Part::Patch, 5},
        {"1.0.0-a_b", Kind::UnexpectedCharacter, Part::PreRelease, 7},
        {"1.0.0-é", Kind::UnexpectedCharacter, Part::PreRelease, 6},
        {"1.0.0+a+b", Kind::UnexpectedCharacter, Part::Build, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parseSemanticVersion(c.text);
        ASSERT_TRUE(std::holds_alternative<SemverParseError>(result));
        const auto& error = std::get<SemverParseError>(result);
        EXPECT_EQ(error.kind, c.kind) << error.debugForm();
        EXPECT_EQ(error.part, c.part) << error.debugForm();
        EXPECT_EQ(error.position, c.position) << error.debugForm();
        EXPECT_EQ(error.input, c.text);
    }
}

TEST(SemanticVersion, DebugFormNamesKindPartPositionAndQuotedInput) {
    const auto error = std::get<SemverParseError>(parseSemanticVersion("1.0"));
    EXPECT_EQ(error.debugForm(),
              "SemverParseError { kind: UnexpectedEnd, part: Patch, position: 3, input: \"1.0\" }");
    const auto quoted = std::get<SemverParseError>(parseSemanticVersion("1.0.0\n\"x\""));
    EXPECT_EQ(quoted.debugForm(),
              "SemverParseError { kind: UnexpectedCharacter, part: Patch, "
              "position: 5, input: \"1.0.0\\n\\\"x\\\"\" }");
}

TEST(SemanticVersion, PrecedenceFollowsTheOrderingRules) {
    // Each entry ranks strictly below every entry after it.
    // Kept as written (the chain in precedence order, aligned).
    // clang-format off
    const char* const chain[] = {
        "0.9.99",      "1.0.0-0",      "1.0.0-2",       "1.0.0-10",     "1.0.0-99999999999999999999",
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
        "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",          "1.0.1",        "1.1.0",
        "2.0.0",       "2.1.0",         "2.1.1",          "10.0.0",
    };
    // clang-format on
    const std::size_t n = std::size(chain);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            SCOPED_TRACE(std::string(chain[i]) + " vs " + chain[j]);
            const auto order = parsed(chain[i]) <=> parsed(chain[j]);
            const auto expected = i <=> j;
            EXPECT_TRUE(order == expected);
        }
    }
}

TEST(SemanticVersion, BuildMetadataIsIgnoredByPrecedenceButNotByEquality) {
    const SemanticVersion a = parsed("1.0.0-rc.1+build.1");
    const SemanticVersion b = parsed("1.0.0-rc.1+build.2");
    EXPECT_TRUE((a <=> b) == 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(parsed("1.0.0+x"), parsed("1.0.0+x"));
    EXPECT_TRUE(parsed("1.0.0+zzz") < parsed("1.0.1+aaa"));
}

}  // namespace
}  // namespace quorvane

// The semantic-version parser: never crashes, and what it accepts it gives back unchanged.
#include <compare>
#include <variant>

#include "base/semver.hpp"
#include "fuzz_input.hpp"

namespace {

using quorvane::parseSemanticVersion;
using quorvane::SemanticVersion;
using quorvane::SemverParseError;

bool isReverse(std::weak_ordering a, std::weak_ordering b) {
    return (a < 0 && b > 0) || (a > 0 && b < 0) || (a == 0 && b == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = quorvane::fuzz::asText(data, size);
    const auto result = parseSemanticVersion(text);

    if (const auto* error = std::get_if<SemverParseError>(&result)) {
        FUZZ_CHECK(error->input == text);
        FUZZ_CHECK(error->position <= text.size());
        FUZZ_CHECK(!error->debugForm().empty());
    } else {
        const auto& version = std::get<SemanticVersion>(result);
        // Numbers carry no leading zero and identifiers are kept as written, so the text of an
        // accepted version is exactly the input, and reads back to the same version.
        FUZZ_CHECK(version.text() == text);
        const auto again = parseSemanticVersion(version.text());
        FUZZ_CHECK(std::holds_alternative<SemanticVersion>(again));
        FUZZ_CHECK(std::get<SemanticVersion>(again) == version);
        FUZZ_CHECK((version <=> version) == 0);
    }

    // Precedence is a consistent order: the two halves of the input compare the same way both
    // ways round, and build metadata never decides.
    const std::size_t half = size / 2;
    const auto left = parseSemanticVersion(text.substr(0, half));
    const auto right = parseSemanticVersion(text.substr(half));
    const auto* a = std::get_if<SemanticVersion>(&left);
    const auto* b = std::get_if<SemanticVersion>(&right);
    if (a != nullptr && b != nullptr) {
        FUZZ_CHECK(isReverse(*a <=> *b, *b <=> *a));
        SemanticVersion withoutBuild = *a;
        withoutBuild.build.clear();
        FUZZ_CHECK((withoutBuild <=> *a) == 0);
        if (*a == *b) FUZZ_CHECK((*a <=> *b) == 0);
    }
    return 0;
}

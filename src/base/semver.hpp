#pragma once
// Semantic versions (Semantic Versioning 2.0.0): parse and precedence.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvane {

// major.minor.patch[-pre.release][+build.metadata]. Identifiers are kept as written; numeric
// pre-release identifiers compare as numbers of any length.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;
    std::vector<std::string> build;

    std::string text() const;

    // Equality is exact (build metadata included); ordering is precedence, which ignores build
    // metadata, so 1.0.0+a and 1.0.0+b are equivalent but not equal.
    bool operator==(const SemanticVersion&) const = default;
    friend std::weak_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
};

struct SemverParseError {
    enum class Kind {
        UnexpectedEnd,        // the text ends where a part is still required
        UnexpectedCharacter,  // a byte that may not stand here
        LeadingZero,          // a number (or numeric pre-release identifier) starts with 0
        Overflow,             // major, minor or patch does not fit in 64 bits
        EmptyIdentifier,      // an empty pre-release or build identifier
    };
    enum class Part { Major, Minor, Patch, PreRelease, Build };

    Kind kind;
    Part part;             // the part being read when the error was found
    std::size_t position;  // byte offset in `input`
    std::string input;

    // SemverParseError { kind: UnexpectedEnd, part: Patch, position: 3, input: "1.0" }
    std::string debugForm() const;
    bool operator==(const SemverParseError&) const = default;
};

using SemverParseResult = std::variant<SemanticVersion, SemverParseError>;

// Parses the whole of `text`; no leading "v", no surrounding spaces.
SemverParseResult parseSemanticVersion(std::string_view text);

}  // namespace quorvane

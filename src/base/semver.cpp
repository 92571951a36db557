#include "base/semver.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/debug_text.hpp"

namespace quorvane {
namespace {

using Kind = SemverParseError::Kind;
using Part = SemverParseError::Part;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentifierChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool isNumeric(std::string_view id) { return std::all_of(id.begin(), id.end(), isDigit); }

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    SemverParseResult parse() {
        SemanticVersion version;
        if (!number(Part::Major, version.major) || !dot(Part::Minor) ||
            !number(Part::Minor, version.minor) || !dot(Part::Patch) ||
            !number(Part::Patch, version.patch)) {
            return *error_;
        }
        if (pos_ < text_.size() && text_[pos_] == '-') {
            ++pos_;
            if (!identifiers(Part::PreRelease, version.preRelease)) return *error_;
        }
        if (pos_ < text_.size() && text_[pos_] == '+') {
            ++pos_;
            if (!identifiers(Part::Build, version.build)) return *error_;
        }
        if (pos_ < text_.size()) {
            // Only "-" or "+" may follow the patch number, and only "+" the pre-release.
            const Part part = !version.build.empty()        ? Part::Build
                              : !version.preRelease.empty() ? Part::PreRelease
                                                            : Part::Patch;
            fail(Kind::UnexpectedCharacter, part, pos_);
            return *error_;
        }
        return version;
    }

private:
    // Records the first error; returns false so that a reader can `return fail(...)`.
    bool fail(Kind kind, Part part, std::size_t position) {
        error_ = SemverParseError{kind, part, position, std::string(text_)};
        return false;
    }

    bool dot(Part next) {
        if (pos_ == text_.size()) return fail(Kind::UnexpectedEnd, next, pos_);
        if (text_[pos_] != '.') {
            const Part current = next == Part::Minor ? Part::Major : Part::Minor;
            return fail(Kind::UnexpectedCharacter, current, pos_);
        }
        ++pos_;
        return true;
    }

    bool number(Part part, std::uint64_t& out) {
        const std::size_t start = pos_;
        if (pos_ == text_.size()) return fail(Kind::UnexpectedEnd, part, pos_);
        if (!isDigit(text_[pos_])) return fail(Kind::UnexpectedCharacter, part, pos_);
        std::uint64_t value = 0;
        bool overflow = false;
        constexpr auto max = std::numeric_limits<std::uint64_t>::max();
        while (pos_ < text_.size() && isDigit(text_[pos_])) {
            const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            if (value > (max - digit) / 10) overflow = true;
            value = value * 10 + digit;
            ++pos_;
        }
        if (text_[start] == '0' && pos_ - start > 1) {
            return fail(Kind::LeadingZero, part, start);
        }
        if (overflow) return fail(Kind::Overflow, part, start);
        out = value;
        return true;
    }

    // Dot-separated identifiers up to "+" (pre-release) or the end.
    bool identifiers(Part part, std::vector<std::string>& out) {
        while (true) {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && isIdentifierChar(text_[pos_])) ++pos_;
            const std::string_view id = text_.substr(start, pos_ - start);
            if (id.empty()) {
                const bool atEnd = pos_ == text_.size();
                const bool separator = !atEnd && (text_[pos_] == '.' || text_[pos_] == '+');
                if (atEnd || separator) return fail(Kind::EmptyIdentifier, part, start);
                return fail(Kind::UnexpectedCharacter, part, pos_);
            }
            if (part == Part::PreRelease && id.size() > 1 && id[0] == '0' && isNumeric(id)) {
                return fail(Kind::LeadingZero, part, start);
            }
            out.emplace_back(id);
            if (pos_ < text_.size() && text_[pos_] == '.') {
                ++pos_;
                continue;
            }
            return true;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::optional<SemverParseError> error_;
};

// Precedence of two pre-release identifiers: numeric ones by value (no leading zeros, so by
// length first, then digit by digit), numeric below alphanumeric, alphanumeric ones by ASCII.
std::weak_ordering compareIdentifiers(std::string_view a, std::string_view b) {
    const bool aNumeric = isNumeric(a);
    const bool bNumeric = isNumeric(b);
    if (aNumeric && bNumeric) {
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (aNumeric != bNumeric)
        return aNumeric ? std::weak_ordering::less : std::weak_ordering::greater;
    return a.compare(b) <=> 0;
}

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::UnexpectedEnd: return "UnexpectedEnd";
    case Kind::UnexpectedCharacter: return "UnexpectedCharacter";
    case Kind::LeadingZero: return "LeadingZero";
    case Kind::Overflow: return "Overflow";
    case Kind::EmptyIdentifier: return "EmptyIdentifier";
    }
    return "?";
}

const char* partName(Part part) {
    switch (part) {
    case Part::Major: return "Major";
    case Part::Minor: return "Minor";
    case Part::Patch: return "Patch";
    case Part::PreRelease: return "PreRelease";
    case Part::Build: return "Build";
    }
    return "?";
}

void appendJoined(std::string& out, char lead, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        out.push_back(i == 0 ? lead : '.');
        out += ids[i];
    }
}

}  // namespace

std::weak_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (const auto c = a.major <=> b.major; c != 0) return c;
    if (const auto c = a.minor <=> b.minor; c != 0) return c;
    if (const auto c = a.patch <=> b.patch; c != 0) return c;
    // A version without pre-release identifiers ranks above any with them.
    if (a.preRelease.empty() || b.preRelease.empty()) {
        return a.preRelease.empty() <=> b.preRelease.empty();
    }
    const std::size_t common = std::min(a.preRelease.size(), b.preRelease.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const auto c = compareIdentifiers(a.preRelease[i], b.preRelease[i]); c != 0) return c;
    }
    return a.preRelease.size() <=> b.preRelease.size();
}

std::string SemanticVersion::text() const {
    std::string out =
        std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    appendJoined(out, '-', preRelease);
    appendJoined(out, '+', build);
    return out;
}

std::string SemverParseError::debugForm() const {
    return debugStruct("SemverParseError", {{"kind", kindName(kind)},
                                            {"part", partName(part)},
                                            {"position", std::to_string(position)},
                                            {"input", debugQuoted(input)}});
}

SemverParseResult parseSemanticVersion(std::string_view text) { return Parser(text).parse(); }

}  // namespace quorvane

// Every input either parses to a version that writes back to exactly the input, or fails with a
// position inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "semver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = quorvane::parseSemanticVersion(text);
    if (const auto* version = std::get_if<quorvane::SemanticVersion>(&result)) {
        if (version->text() != text) std::abort();
        if ((*version <=> *version) != 0) std::abort();
    } else {
        const auto& error = std::get<quorvane::SemverParseError>(result);
        if (error.position > size || error.input != text) std::abort();
        (void)error.debugForm();
    }
    return 0;
}

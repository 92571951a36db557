#pragma once
// The failure of a context build: a constant that does not parse.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
namespace quorvane {
using SourceLocation = std::source_location;
}  // namespace quorvane
#else
namespace quorvane {
// For a standard library without std::source_location for this compiler (clang 14 with
// libstdc++ 12, as in the fuzzing build): the same members, filled by the compiler's builtins.
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            std::uint_least32_t line = __builtin_LINE(),
                                            std::uint_least32_t column = __builtin_COLUMN()) {
        SourceLocation location;
        location.file_ = file;
        location.function_ = function;
        location.line_ = line;
        location.column_ = column;
        return location;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }

private:
    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};
}  // namespace quorvane
#endif

namespace quorvane {

// The runtime's message for an unexpected error value; the error's debug form follows it.
inline constexpr std::string_view unexpectedErrorMessage = "called unwrap on an error value: ";

class ContextBuildError : public std::runtime_error {
public:
    ContextBuildError(const std::string& message, const SourceLocation& location)
        : std::runtime_error(message), location_(location) {}

    // Where the failing unwrap stands.
    const SourceLocation& location() const noexcept { return location_; }

private:
    SourceLocation location_;
};

// The value of `result`, or a ContextBuildError that carries the error's debug form and the
// place of the call.
template <class Value, class Error>
Value unwrap(std::variant<Value, Error>&& result,
             const SourceLocation& location = SourceLocation::current()) {
    if (const auto* error = std::get_if<Error>(&result)) {
        throw ContextBuildError(std::string(unexpectedErrorMessage) + error->debugForm(),
                                location);
    }
    return std::get<Value>(std::move(result));
}

}  // namespace quorvane

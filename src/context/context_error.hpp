#pragma once
// The failure of a context build: a constant that does not parse.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "source_location.hpp"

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

#pragma once
// The failure of a context build: a constant that does not parse.

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/located_error.hpp"
#include "base/source_location.hpp"

namespace quorvane {

// The runtime's message for an unexpected error value; the error's debug form follows it.
inline constexpr std::string_view unexpectedErrorMessage = "called unwrap on an error value: ";

// Raised where an unwrap meets an error; its location is the unwrap's.
class ContextBuildError : public LocatedError {
public:
    using LocatedError::LocatedError;
};

// The value of `result`, or a ContextBuildError that carries the error's debug form and the
// place of the call.
template <class Value, class Error>
Value unwrap(std::variant<Value, Error>&& result,
             const SourceLocation& location = SourceLocation::current()) {
    if (const auto* error = std::get_if<Error>(&result)) {
        throw ContextBuildError(std::string(unexpectedErrorMessage) + error->debugForm(), location);
    }
    return std::get<Value>(std::move(result));
}

}  // namespace quorvane

#pragma once
// The failure of a context build: a constant that does not parse.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/located_error.hpp"
#include "base/source_location.hpp"

namespace quorvane {

// The runtime's message for an unexpected error value; the error's debug form follows it.
inline constexpr std::string_view unexpectedErrorMessage = "called unwrap on an error value: ";

// The build's failure when `result` holds an error: the message above with the error's debug
// form, at the place of the call. Nothing when it holds a value.
template <class Value, class Error>
std::optional<LocatedError> failureOf(const std::variant<Value, Error>& result,
                                      SourceLocation location = SourceLocation::current()) {
    const auto* error = std::get_if<Error>(&result);
    if (error == nullptr) return std::nullopt;
    return LocatedError{std::string(unexpectedErrorMessage) + error->debugForm(), location};
}

}  // namespace quorvane

#pragma once
// Failure reports: how the program's own code ends the process when something it cannot go on
// without has failed. A report names the thread, its number, the source location of the failing
// call and the message; the process then ends with status 101 without running destructors.

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/located_error.hpp"
#include "base/source_location.hpp"

namespace quorvane::runtime {

inline constexpr int failureExitStatus = 101;

// The name that failure reports give for the calling thread ("main" on the main thread until a
// name is set). The text must outlive the thread.
void setCurrentThreadName(std::string_view name);

// Writes the calling thread's failure report to standard error; does not end the process.
void writeFailureReport(std::string_view message, const SourceLocation& location);

// Writes the calling thread's failure report, flushes standard output and standard error and
// ends the process with status 101.
[[noreturn]] void fail(std::string_view message,
                       SourceLocation location = SourceLocation::current());

// Writes `line` (which ends in a line break) to standard error, flushes both streams and ends the
// process with status 101.
[[noreturn]] void exitWithLine(std::string_view line);

// The value of `result`; when it holds the error instead, fails with `text`, ": " and the error's
// debug form, at the caller's location.
template <class T, class E>
T expect(std::variant<T, E> result, std::string_view text,
         SourceLocation location = SourceLocation::current()) {
    if (const E* error = std::get_if<E>(&result)) {
        std::string message(text);
        message += ": ";
        message += error->debugForm();
        fail(message, location);
    }
    return std::get<T>(std::move(result));
}

// The value of `result`; when it holds the error instead, fails with the error's message at the
// place where the error arose.
template <class T>
T expect(std::variant<T, LocatedError> result) {
    if (const LocatedError* error = std::get_if<LocatedError>(&result)) {
        fail(error->message, error->location);
    }
    return std::get<T>(std::move(result));
}

}  // namespace quorvane::runtime

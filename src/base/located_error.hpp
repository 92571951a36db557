#pragma once
// An exception that carries the source location of the call that raised it, so that whoever
// reports it can name that place rather than its own.

#include <stdexcept>
#include <string>

#include "base/source_location.hpp"

namespace quorvane {

class LocatedError : public std::runtime_error {
public:
    LocatedError(const std::string& message, const SourceLocation& location)
        : std::runtime_error(message), location_(location) {}

    // Where the failing call stands.
    const SourceLocation& location() const noexcept { return location_; }

private:
    SourceLocation location_;
};

}  // namespace quorvane

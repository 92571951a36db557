#pragma once
// An error that carries the source location where it arose, so that whoever reports it can name
// that place rather than its own.

#include <string>

#include "base/source_location.hpp"

namespace quorvane {

struct LocatedError {
    std::string message;
    // Where the error arose.
    SourceLocation location;
};

}  // namespace quorvane

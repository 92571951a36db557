#pragma once
// An error reported by the operating system, kept as its errno value.

#include <string>

namespace quorvane::runtime {

struct OsError {
    int code;

    // The error in its debug form, one line: code, kind and the system's message, as in
    // `Os { code: 11, kind: WouldBlock, message: "Resource temporarily unavailable" }`.
    std::string debugForm() const;
};

// The error of the last failed system call (errno).
OsError lastOsError();

}  // namespace quorvane::runtime

#include "runtime/os_error.hpp"

#include <cerrno>
#include <cstring>

#include "base/debug_text.hpp"

namespace quorvane::runtime {
namespace {

const char* kindName(int code) {
    switch (code) {
    case EAGAIN: return "WouldBlock";
    case ENOMEM: return "OutOfMemory";
    case EPERM:
    case EACCES: return "PermissionDenied";
    case ENOENT: return "NotFound";
    case EEXIST: return "AlreadyExists";
    case EINVAL: return "InvalidInput";
    case EINTR: return "Interrupted";
    case EDEADLK: return "Deadlock";
    case ENOTDIR: return "NotADirectory";
    case EISDIR: return "IsADirectory";
    case EROFS: return "ReadOnlyFilesystem";
    case ENOSPC: return "StorageFull";
    case ELOOP: return "FilesystemLoop";
    case ENAMETOOLONG: return "InvalidFilename";
    case ENOSYS: return "Unsupported";
    default: return "Uncategorized";
    }
}

}  // namespace

std::string OsError::debugForm() const {
    char buffer[256];
    const char* message = strerror_r(code, buffer, sizeof buffer);
    // System messages hold no quote, backslash or control byte, but the form stays one
    // well-formed line whatever the C library returns.
    return debugStruct("Os", {{"code", std::to_string(code)},
                              {"kind", kindName(code)},
                              {"message", debugQuoted(message)}});
}

OsError lastOsError() { return OsError{errno}; }

}  // namespace quorvane::runtime

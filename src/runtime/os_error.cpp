#include "runtime/os_error.hpp"

#include <cerrno>
#include <cstring>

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

// The message goes between double quotes; system messages hold no quote or backslash, but the
// form stays well-formed whatever the C library returns.
void appendQuoted(std::string& out, const char* text) {
    out += '"';
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    out += '"';
}

}  // namespace

std::string OsError::debugForm() const {
    char buffer[256];
    const char* message = strerror_r(code, buffer, sizeof buffer);
    std::string out = "Os { code: " + std::to_string(code) + ", kind: " + kindName(code) +
                      ", message: ";
    appendQuoted(out, message);
    out += " }";
    return out;
}

OsError lastOsError() { return OsError{errno}; }

}  // namespace quorvane::runtime

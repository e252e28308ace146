/*
 * Reads errno as a generic-category code, comparable with std::errc, and sorts such codes into
 * error kinds.
 */
#include <cerrno>

#include "files/platform_error.h"

namespace zuv {

std::error_code last_system_error() { return {errno, std::generic_category()}; }

std::string reason_text(const std::error_code& error) { return error.message(); }

ErrorKind kind_of(FileAccess access, const std::error_code& error) {
    switch (error.value()) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // past the file-size limit
            return ErrorKind::no_space;
        case EACCES:
        case EPERM:
        case EROFS:
            return ErrorKind::permission;
        case ENOMEM:
            return ErrorKind::memory;
        default:
            // The same code, EIO for instance, is a read or a write failure depending on the
            // access.
            return access == FileAccess::read ? ErrorKind::read : ErrorKind::write;
    }
}

}  // namespace zuv

/*
 * Sorts Windows failures into error kinds and turns them into message text. Both steps branch
 * first on the error's category, because codes taken from GetLastError carry the system category
 * while reasons given as std::errc do not. The last error is overwritten by later calls, so it has
 * to be fetched right after the call that failed.
 */
#include <windows.h>

#include "files/platform_error.h"
#include "files/utf8_text.h"
#include "files/windows_rules.h"

namespace zuv {

std::error_code last_system_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

ErrorKind kind_of(FileAccess access, const std::error_code& error) {
    // The category decides how the number is read: 5 is ERROR_ACCESS_DENIED in the system category
    // but EIO among errno values.
    if (error.category() != std::system_category()) {
        // A reason given as std::errc.
        if (error == std::errc::not_enough_memory) {
            return ErrorKind::memory;
        }
        if (error == std::errc::permission_denied) {
            return ErrorKind::permission;
        }
    } else {
        switch (static_cast<DWORD>(error.value())) {
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL:
            case ERROR_FILE_TOO_LARGE:
                return ErrorKind::no_space;
            case ERROR_ACCESS_DENIED:
            case ERROR_WRITE_PROTECT:
                return ErrorKind::permission;
            case ERROR_NOT_ENOUGH_MEMORY:
            case ERROR_OUTOFMEMORY:
                return ErrorKind::memory;
            default:
                break;
        }
    }
    return access == FileAccess::read ? ErrorKind::read : ErrorKind::write;
}

std::string reason_text(const std::error_code& error) {
    if (error.category() != std::system_category()) {
        return error.message();
    }
    if (error.value() == ERROR_SHARING_VIOLATION || error.value() == ERROR_LOCK_VIOLATION) {
        return std::string(windows_rules::IN_USE);
    }
    wchar_t* message = nullptr;
    // The call allocates the buffer itself, hence the cast pointer-to-pointer and the LocalFree
    // below. No arguments are passed, so inserts such as %1 must stay unexpanded.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&message), 0,
        nullptr);
    // Zero means no text was found and no buffer can be read, so the bare number is reported.
    if (length == 0) {
        return "system error " + std::to_string(error.value());
    }
    std::string text = win32::utf8(std::wstring_view(message, length));
    ::LocalFree(message);
    return windows_rules::tidy_system_message(std::move(text));
}

}  // namespace zuv

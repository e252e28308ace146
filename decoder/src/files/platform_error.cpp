#include "files/platform_error.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>

#include "files/utf8_text.h"
#include "files/windows_rules.h"
#endif

namespace zuv {

std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

#ifdef _WIN32
std::error_code last_system_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

std::string reason_text(const std::error_code& error) {
    if (error.category() != std::system_category()) {
        return error.message();
    }
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&message), 0,
        nullptr);
    if (length == 0) {
        return "system error " + std::to_string(error.value());
    }
    std::string text = win32::utf8(std::wstring_view(message, length));
    ::LocalFree(message);
    return windows_rules::tidy_system_message(std::move(text));
}
#else
std::error_code last_system_error() { return {errno, std::generic_category()}; }

std::string reason_text(const std::error_code& error) { return error.message(); }
#endif

Error file_error(FileAccess access, const std::filesystem::path& path, std::string_view reason) {
    const char* verb = access == FileAccess::read ? "Cannot read '" : "Cannot write '";
    return Error(verb + path_text(path) + "': " + std::string(reason));
}

Error file_error(FileAccess access, const std::filesystem::path& path,
                 const std::error_code& error) {
    return file_error(access, path, reason_text(error));
}

void throw_write_error(const std::filesystem::path& path) {
    throw file_error(FileAccess::write, path, last_system_error());
}

void throw_write_error(const std::filesystem::path& path, std::errc reason) {
    throw file_error(FileAccess::write, path, std::make_error_code(reason));
}

}  // namespace zuv

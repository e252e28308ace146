// The texts of failed file operations: "Cannot read '<path>': <reason>" and
// "Cannot write '<path>': <reason>", with the path as the user gave it and
// the reason in the operating system's own words.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "zuv/error.h"

namespace zuv {

enum class FileAccess { read, write };

// The path in UTF-8, as typed.
std::string path_text(const std::filesystem::path& path);

// The failure of the last system call: errno, or GetLastError() on Windows
// (platform_error_posix.cpp, platform_error_win32.cpp).
std::error_code last_system_error();

// The system's words for `error`; on Windows in UTF-8 (never the ANSI code
// page) and without the final period and line break.
std::string reason_text(const std::error_code& error);

// What kind of failure `error` is when it ends an access
// (platform_error_posix.cpp, platform_error_win32.cpp).
ErrorKind kind_of(FileAccess access, const std::error_code& error);

Error file_error(FileAccess access, const std::filesystem::path& path, std::string_view reason,
                 ErrorKind kind);
Error file_error(FileAccess access, const std::filesystem::path& path, std::string_view reason);
Error file_error(FileAccess access, const std::filesystem::path& path,
                 const std::error_code& error);

// Throw "Cannot read" for the last system call's failure, or for `reason`.
[[noreturn]] void throw_read_error(const std::filesystem::path& path);
[[noreturn]] void throw_read_error(const std::filesystem::path& path, std::errc reason);

// Throw "Cannot write" for the last system call's failure, or for `reason`.
[[noreturn]] void throw_write_error(const std::filesystem::path& path);
[[noreturn]] void throw_write_error(const std::filesystem::path& path, std::errc reason);

}  // namespace zuv

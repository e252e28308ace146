/*
 * Turns a failed file access into an Error through a chain of overloads: a std::error_code yields
 * its words and its kind, and the four-argument overload composes the sentence. The throwing
 * helpers without a reason read the last system error, so they must run before any other call that
 * could overwrite it.
 */
#include "files/platform_error.h"

namespace zuv {

std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

Error file_error(FileAccess access, const std::filesystem::path& path, std::string_view reason,
                 ErrorKind kind) {
    const char* verb = access == FileAccess::read ? "Cannot read '" : "Cannot write '";
    return Error(kind, verb + path_text(path) + "': " + std::string(reason));
}

// With no error code to classify, the kind follows from the access alone.
Error file_error(FileAccess access, const std::filesystem::path& path, std::string_view reason) {
    return file_error(access, path, reason,
                      access == FileAccess::read ? ErrorKind::read : ErrorKind::write);
}

Error file_error(FileAccess access, const std::filesystem::path& path,
                 const std::error_code& error) {
    return file_error(access, path, reason_text(error), kind_of(access, error));
}

void throw_read_error(const std::filesystem::path& path) {
    // The code is read as an argument, before file_error() allocates its strings.
    throw file_error(FileAccess::read, path, last_system_error());
}

void throw_read_error(const std::filesystem::path& path, std::errc reason) {
    throw file_error(FileAccess::read, path, std::make_error_code(reason));
}

void throw_write_error(const std::filesystem::path& path) {
    throw file_error(FileAccess::write, path, last_system_error());
}

void throw_write_error(const std::filesystem::path& path, std::errc reason) {
    throw file_error(FileAccess::write, path, std::make_error_code(reason));
}

}  // namespace zuv

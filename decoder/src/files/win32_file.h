// Windows only: turning paths into the forms the wide-character calls take
// and give (texts: utf8_text.h).
#pragma once

#include <filesystem>
#include <string>

#include "files/native_file.h"

namespace zuv::win32 {

// The path made absolute and normalised by the system: "." and ".." taken
// out, '/' made '\\', trailing dots and blanks of a name trimmed, as Windows
// does everywhere. Empty when the system makes nothing of it.
std::wstring full_path(const std::wstring& path);

// The path as the file calls take it at any length: its full path, prefixed
// with "\\?\" when it is long.
std::wstring file_path(const std::filesystem::path& path);

// The path of the file `file` is open on, every link followed, in the
// "\\?\" form; empty when the system cannot tell.
std::wstring final_path(HANDLE file);

}  // namespace zuv::win32

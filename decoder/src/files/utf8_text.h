// Windows only: the system's UTF-16 text as UTF-8. One conversion for the
// decoder's messages and the console restorer's arguments.
#pragma once

#include <string>
#include <string_view>

namespace zuv::win32 {

std::string utf8(std::wstring_view text);

}  // namespace zuv::win32

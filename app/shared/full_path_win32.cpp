#include <filesystem>

#include "files/utf8_text.h"
#include "files/win32_file.h"
#include "path_rules.h"

namespace zuv::app {

// The system's own reading, the one its file calls make: a share keeps its
// form, where std::filesystem would take "\\server" for a folder on the
// current drive.
std::string full_path_of(std::string_view path) {
    // The prefix asks for the path exactly as it stands.
    if (path.starts_with(R"(\\?\)")) {
        return std::string(path);
    }
    const std::filesystem::path given(std::u8string(path.begin(), path.end()));
    const std::wstring full = win32::full_path(given.native());
    return full.empty() ? std::string(path) : win32::utf8(full);
}

}  // namespace zuv::app

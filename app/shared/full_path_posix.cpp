#include <filesystem>
#include <system_error>

#include "path_rules.h"

namespace zuv::app {

// A path is bytes here, and ".." is left to the system: a link may stand
// before it.
std::string full_path_of(std::string_view path) {
    const std::filesystem::path given{std::string(path)};
    std::error_code unknown_folder;
    const std::filesystem::path full = std::filesystem::absolute(given, unknown_folder);
    return unknown_folder ? std::string(path) : full.string();
}

}  // namespace zuv::app

// What zuv-restore prints for --help and --version.
#pragma once

#include <string>

namespace zuv::app {

std::string help_text();

// "zuv-restore" and the project's version.
std::string version_line();

}  // namespace zuv::app

#include <cerrno>

#include "files/platform_error.h"

namespace zuv {

std::error_code last_system_error() { return {errno, std::generic_category()}; }

std::string reason_text(const std::error_code& error) { return error.message(); }

}  // namespace zuv

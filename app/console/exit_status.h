// zuv-restore's exit statuses, by what went wrong; a stop request's is 128 +
// its signal (stop_signals.h).
#pragma once

#include "press.h"

namespace zuv::app {

inline constexpr int EXIT_DAMAGED = 1;  // the archive is damaged or unsupported, or a file changed
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_FILE = 3;  // a file cannot be read or written, or a path is refused
inline constexpr int EXIT_NO_SPACE = 4;
inline constexpr int EXIT_MEMORY = 5;

int exit_status(const PressOutcome& outcome);

}  // namespace zuv::app

// Restoring to the process's standard output: a pipe, a terminal, a device
// or a file the caller was started with, written where it stands.
#pragma once

#include <filesystem>

#include "zuv/zuv.h"

namespace zuv {

// Restores the archive at `in_path` to standard output with decompress_zuv's
// log lines; `log` must print elsewhere. Bytes written there cannot be taken
// back, so every chunk is checked in a checking pass that writes nothing,
// and a writing pass writes exactly what the checking pass checked. Throws
// Error on any failure; nothing is written unless every chunk passed, and a
// failure in the writing pass leaves what it wrote.
void decompress_zuv_to_standard_output(const std::filesystem::path& in_path, const LogSink& log,
                                       const RunHooks& hooks = {});

}  // namespace zuv

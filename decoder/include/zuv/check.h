// Checking an archive without restoring it anywhere.
#pragma once

#include <filesystem>

#include "zuv/zuv.h"

namespace zuv {

// Decodes and checks every chunk of the archive at `in_path` as
// decompress_zuv does, with its log lines but the last one
// ("Decompression complete!"), and writes nothing. Throws Error for the
// first failure.
void check_zuv(const std::filesystem::path& in_path, const LogSink& log,
               const RunHooks& hooks = {});

}  // namespace zuv

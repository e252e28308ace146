// Whole-file reading and writing. Failures throw Error with a text that names
// the path and the operating system's reason.
#pragma once

#include <filesystem>
#include <span>

#include "zuv/bytes.h"
#include "zuv/output_buffer.h"

namespace zuv {

// Refuses (as too large) a file that grows past `max_size` while being read.
Bytes read_whole_file(const std::filesystem::path& path,
                      std::size_t max_size = default_memory_limit());

// Writes the pieces, joined, to a new temporary file beside `path`, flushes it
// to disk and renames it over `path`. On any failure the temporary file is
// removed, so a file that stood at `path` keeps its old contents.
void replace_file(const std::filesystem::path& path, std::span<const ByteView> pieces);

}  // namespace zuv

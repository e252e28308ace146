// Opening the archive and reading it, one source file per platform.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "files/native_file.h"

namespace zuv {

struct OpenedInput {
    NativeFile file;
    bool regular = false;    // read as the run goes; else read whole at open
    std::uint64_t size = 0;  // of a regular file
};

// Opens the archive for reading, or throws its "Cannot read" error. A FIFO
// opens at once; its writer is waited for by read_some.
OpenedInput open_input(const std::filesystem::path& path);

// Reads what the input gives now, at its position; 0 at its end. Where the
// system lets a wait be polled (POSIX), a pipe with nothing to read yet is
// waited for in short polls, and the wait ends with CancelledError once
// `cancel` is set; elsewhere the flag is read before each read.
std::size_t read_some(NativeHandle file, const std::filesystem::path& path,
                      std::span<std::uint8_t> dst, const std::atomic<bool>* cancel);

// Reads at `offset`, without a shared position, so threads need no lock;
// 0 past the end.
std::size_t read_some_at(NativeHandle file, const std::filesystem::path& path, std::uint64_t offset,
                         std::span<std::uint8_t> dst);

}  // namespace zuv

// The archive, read as the run goes: positioned reads from any thread.
// Failures throw Error ("Cannot read '<path>': <reason>").
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "bytes.h"

namespace zuv {

// What governs reading an archive that is no regular file, read whole at
// open: a pipe may make the read wait, and a device may never end.
struct WholeRead {
    std::uint64_t memory_limit = 0;  // more is refused as too large
    // Once set, a read that waits ends with CancelledError.
    const std::atomic<bool>* cancel = nullptr;
    // Called once with the first `start_size` bytes (fewer when the input
    // ends first) as soon as they have come: it throws to refuse an input
    // that is no archive before the rest of it is read.
    std::size_t start_size = 0;
    std::function<void(ByteView start)> check_start;
};

class InputFile {
  public:
    // Opens `path`. A file that is no regular file (a pipe, a device) is
    // read whole into memory here, as `whole` says.
    InputFile(const std::filesystem::path& path, const WholeRead& whole);
    // Reads from memory, which must outlive it: tests and fuzzers.
    explicit InputFile(ByteView bytes);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // The size when the run started; the run never reads past it.
    [[nodiscard]] std::uint64_t size() const;

    // Fills `dst` from `offset`; throws Error when the file ends first (it
    // shrank during the run) or a read fails. Safe to call from any thread.
    void read_at(std::uint64_t offset, std::span<std::uint8_t> dst) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zuv

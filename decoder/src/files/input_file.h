// The archive, read as the run goes: positioned reads from any thread.
// Failures throw Error ("Cannot read '<path>': <reason>").
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "bytes.h"

namespace zuv {

class InputFile {
  public:
    // Opens `path`. A file that is no regular file (a pipe, a device) is
    // read whole into memory here, up to `memory_limit` bytes; more is
    // refused as too large.
    InputFile(const std::filesystem::path& path, std::uint64_t memory_limit);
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

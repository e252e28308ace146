// The operating system's side of OutputFile: where the bytes go while the
// run writes them, and how they take the target's place. Every failure
// throws Error naming the target as the user gave it; OutputFile keeps the
// first one for its commit().
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bytes.h"

namespace zuv {

class FileReplacement {
  public:
    // Finds what stands at `target` (following symbolic links, once), keeps
    // the folder it lies in open, and, for a regular or a missing file,
    // opens a private temporary file beside it. A write that waits for a
    // pipe's reader ends with CancelledError once `cancel` is set.
    FileReplacement(const std::filesystem::path& target, const std::atomic<bool>* cancel);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~FileReplacement();

    [[nodiscard]] bool writes_directly() const;
    void write(ByteView bytes);
    // Cuts the written bytes back to `size`, less than what was written.
    // Only a temporary file can: writing directly, it throws the platform's
    // error, as bytes in a pipe or a device cannot be taken back.
    void truncate(std::uint64_t size);
    void copy_zone_from(const std::filesystem::path& archive);
    // Fails, replacing nothing, when the name no longer holds what it held
    // at the start.
    void commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// ".zuv-restore-<16 random hex digits>.tmp". It leaves the output's own name
// out: a name near the file system's limit (255 bytes) would give a
// temporary name too long to create.
std::string temporary_name();

}  // namespace zuv

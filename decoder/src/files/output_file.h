// The restored file as it is written: bytes are appended as chunks commit,
// and the file at the target path changes only in commit().
//
// Failures never throw before commit(): the first one is kept, later writes
// are dropped, and commit() reports it. A run asks stop_if_write_failed()
// after each write: bytes that could not be written (a full disk, a quota,
// a file size limit, an I/O error, a reader that left) fail it at once,
// where decoding on would only spend time. A target that could not be set
// up waits for commit(), behind any failure of the archive.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "bytes.h"

namespace zuv {

class OutputFile {
  public:
    // Prepares to replace `target`. Regular files (and missing ones) get a
    // private temporary file beside the file a symbolic link points to. A
    // write that waits for a pipe's reader fails with CancelledError once
    // `cancel` is set.
    explicit OutputFile(const std::filesystem::path& target,
                        const std::atomic<bool>* cancel = nullptr);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();

    // True for a target that is no regular file (a FIFO, a device, NUL):
    // it is written directly, so the run (run/checked_output.h) checks every
    // chunk in a first pass that writes nothing, and writes in a second.
    [[nodiscard]] bool writes_directly() const;

    // Appends `bytes`. Does nothing once a failure has been seen.
    void write(ByteView bytes);
    // Bytes appended so far.
    [[nodiscard]] std::uint64_t size() const;
    // Drops the bytes past `size` (a decoder took back output it had given).
    void truncate(std::uint64_t size);
    // Throws the failure of a write or a truncate, once one has been seen.
    void stop_if_write_failed() const;

    // On Windows the restored file takes the zone of origin (the "Mark of
    // the Web") that `archive` carries, so that a program restored from a
    // downloaded archive is treated as downloaded too. Does nothing
    // elsewhere, or when the archive carries none.
    void copy_zone_from(const std::filesystem::path& archive);

    // Flushes to disk and puts the file in place of the target; throws Error
    // ("Cannot write '<target>': <reason>") for the first failure seen.
    void commit();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zuv

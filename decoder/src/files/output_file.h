// The output file, opened as the destination of its kind: what stands at
// the target path decides it, once, as the run starts.
//
// - A regular file, or none: the bytes go to a private temporary file
//   beside the file the target's links lead to, and commit() puts it in
//   the target's place at once; until then, and after any failure, the
//   target is as it was.
// - A device or a pipe (a FIFO, NUL): written straight into, so the run
//   restores it in two passes (run/device_passes.h), and commit() closes it.
//
// A write fails at once (a full disk, a quota, a file size limit, an I/O
// error, a reader that left): decoding on would only spend time. Every
// failure throws Error ("Cannot write '<target>': <reason>").
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "destination.h"

namespace zuv {

struct OutputFileOptions {
    // A write that waits for a pipe's reader fails with CancelledError once
    // this is set.
    const std::atomic<bool>* cancel = nullptr;
    // On Windows the restored file takes the zone of origin (the "Mark of
    // the Web") this file carries, so that a program restored from a
    // downloaded archive is treated as downloaded too. Ignored elsewhere, or
    // when it carries none.
    std::filesystem::path zone_from;
    // Called at commit once the bytes are written (RunOptions::before_commit).
    void (*before_commit)() = nullptr;
};

struct OutputFile {
    std::unique_ptr<Destination> destination;
    // A device or a pipe: it cannot take bytes back.
    bool direct = false;
};

// Finds what stands at `target` (following symbolic links, once, as the
// kernel would) and opens it; throws when it cannot be written. Destroying
// the destination before its commit() succeeded removes the temporary file.
OutputFile open_output_file(const std::filesystem::path& target,
                            const OutputFileOptions& options = {});

// ".zuv-restore-<16 random hex digits>.tmp". It leaves the output's own name
// out: a name near the file system's limit (255 bytes) would give a
// temporary name too long to create.
std::string temporary_name();

}  // namespace zuv

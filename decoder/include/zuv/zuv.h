// The archive decoder's public entry point.
//
// A ZUV archive is the 3-byte magic "ZUV", a 4-byte big-endian original size
// (reported, never checked), then chunk records back to back to the end of the
// file: pattern id (1 byte), declared length (4), the first four bytes of the
// SHA-256 of the decoded chunk (4), payload. The restored file is the decoded
// chunks joined in record order.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "zuv/error.h"
#include "zuv/version.h"

namespace zuv {

// Receives one log line, without a trailing line break. Always called on the
// thread that called decompress_zuv. An empty sink takes no lines: a caller
// that would discard them (a benchmark) passes {}, and the run spends no
// time on a line per record.
using LogSink = std::function<void(std::string_view line)>;

// Where a run has got to.
struct Progress {
    std::uint64_t archive_size = 0;     // bytes in the archive file
    std::uint64_t archive_decoded = 0;  // of those, bytes decoded so far
    std::uint64_t record = 0;           // 1-based number of the record being decoded
    std::uint64_t restored = 0;         // bytes of the restored file produced so far
};

// Receives progress several times a second at most; any thread may call it.
using ProgressSink = std::function<void(const Progress& progress)>;

// Optional hooks of a run beside its log.
struct RunHooks {
    ProgressSink progress;
    // Set from any thread to stop the run: it ends within a fraction of a
    // second with CancelledError, and a regular file at the output path is
    // left untouched (a device or a pipe keeps what its writing pass wrote).
    const std::atomic<bool>* cancel = nullptr;
    // Called on the thread that called decompress_zuv once every chunk has
    // passed, just before the output is put in place. The cancel flag is read
    // once more after it returns: a cancel set before the call ends still
    // stops the run, and after that one is too late.
    std::function<void()> finishing;
    // Decoding threads at most; 0 takes every core the process is given.
    // Any count gives the same output, log lines and errors.
    unsigned threads = 0;
};

// Restores the archive at `in_path` into `out_path`, logging progress to
// `log`. Throws Error on any failure. A regular file at `out_path` (or none)
// is replaced only once every chunk has decoded and passed its check, and
// never left half written. A device or a pipe there is written as it
// stands, in a writing pass after a checking pass has checked every chunk:
// nothing reaches it before then, but a failure in the writing pass (a
// write, an archive changed meanwhile) leaves what that pass wrote there.
// Holds no state between calls.
void decompress_zuv(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                    const LogSink& log, const RunHooks& hooks = {});

}  // namespace zuv

// The whole run behind decompress_zuv, with the knobs tests, fuzzers and
// benchmarks turn, and a form that restores into memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "bytes.h"
#include "decoders/memory_limit.h"
#include "destination.h"
#include "files/input_file.h"
#include "run/machine_memory.h"
#include "run/pipeline.h"
#include "run/record_reader.h"
#include "zuv/zuv.h"

namespace zuv {

struct RunOptions {
    // Threads of the run, the committing thread (which commits, and decodes
    // while it waits) included: 1 runs on the committing thread alone, 0
    // means one per core the process is given, at least one
    // (run/given_cores.h). A count is never lowered to the cores, so tests
    // reach every path on any machine; fewer start only where memory lacks
    // (run/slot_plan.h, run/thread_room.h) or the system refuses a thread.
    // Any count gives the same output, log lines and errors.
    unsigned threads = 0;
    std::uint64_t memory_limit = default_memory_limit();
    // The in-flight window: decoded bytes a batch of records may hold before
    // a chunk is large instead. Tests and fuzzers shrink it to reach the
    // large-chunk paths with small archives.
    std::size_t window = DEFAULT_WINDOW;
    RunHooks hooks;
    // Called by an output file's commit once its bytes are written, just
    // before it turns to the output's folder and name again: the moment a
    // hostile user would aim for, which tests take.
    void (*before_commit)() = nullptr;
};

// The archive's first bytes, "ZUV".
inline constexpr std::string_view MAGIC = "ZUV";

// The magic and the 4-byte original size.
inline constexpr std::size_t ARCHIVE_HEADER_SIZE = 7;

// Throws "Invalid ZUV header" unless `start` is the magic.
void check_magic(ByteView start);

// Reads the archive's header at the reader's start: checks the magic and
// returns the original size, formed from the bytes present.
std::uint32_t read_archive_header(RecordReader& reader);

// Logs "Original size" and every record's line, decodes and checks every
// chunk and hands each record to `out` in order; commits nothing. Throws
// Error for the first failure in record order; a write `out` cannot make
// throws at once, ahead of any later record's failure.
void restore_archive(const InputFile& archive, Destination& out, const LogSink& log,
                     const RunOptions& options = {});

// restore_archive from memory into memory.
Bytes decode_archive(ByteView archive, const LogSink& log, const RunOptions& options = {});

}  // namespace zuv

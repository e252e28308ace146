// The archive decoder's public entry points.
//
// A ZUV archive is the 3-byte magic "ZUV", a 4-byte big-endian original size
// (reported, never checked), then chunk records back to back to the end of the
// file: pattern id (1 byte), payload length (4), the first four bytes of the
// SHA-256 of the decoded chunk (4), payload. The restored file is the decoded
// chunks joined in record order.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "zuv/bytes.h"
#include "zuv/error.h"
#include "zuv/output_buffer.h"
#include "zuv/restored_file.h"

namespace zuv {

// Receives one log line, without a trailing line break.
using LogSink = std::function<void(std::string_view line)>;

// A chunk decoder appends the chunk decoded from `comp` to `out` and leaves
// what `out` held before untouched. It throws Error when the payload is
// rejected. Appending (rather than returning a fresh string) lets the driver
// decode every chunk straight into its place in the restored file.
using ChunkDecoder = void (*)(ByteView comp, OutputBuffer& out);

// Restores the archive at `in_path` into `out_path`, logging progress to
// `log`. Throws Error on any failure; the file at `out_path` is replaced only
// once every chunk has decoded and passed its check, and never left half
// written. Holds no state between calls.
void decompress_zuv(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                    const LogSink& log);

struct DecodeOptions {
    // Caps the memory that decoded chunks may take (tests and fuzzers lower it).
    std::size_t memory_limit = default_memory_limit();
    // Threads that decode chunks; 0 means one per core, and 1 decodes on the
    // calling thread. Any count gives the same output, log lines and errors.
    unsigned threads = 0;
};

// Everything from the archive's bytes to the restored file, without touching
// the file system; decompress_zuv is this plus reading and writing files. The
// result refers to stored payloads inside `archive`, which must outlive it.
RestoredFile decode_archive(ByteView archive, const LogSink& log,
                            const DecodeOptions& options = {});

}  // namespace zuv

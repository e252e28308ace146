// A batch of records, as it goes from the thread that cuts and decodes it
// to the committing thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "bytes.h"
#include "decoders/decode_buffer.h"
#include "decoders/decoder_context.h"
#include "digest/sha256.h"
#include "run/record_reader.h"

namespace zuv {

enum class Outcome : std::uint8_t {
    Pending,  // not decoded (the run was cancelled, or an earlier record failed)
    Done,     // decoded and checked: see Batch::chunk_of
    Large,    // too large for the batch: the committing thread streams it
    Failed,   // the batch's failure belongs to this record
};

struct BatchRecord {
    RecordHeader header;
    std::size_t payload_at = 0;  // in Batch::input
    std::size_t out_begin = 0;   // in Batch::output
    std::size_t out_end = 0;
    Outcome outcome = Outcome::Pending;
    bool in_archive = false;  // the payload was not read into the batch
    bool stored = false;      // the chunk is its payload, checked where it was read
    bool took_back = false;   // its decoder took back bytes it had given
};

struct Batch {
    explicit Batch(std::size_t window) : output(window) {}

    std::vector<BatchRecord> records;
    Bytes input;  // the archive's bytes the records were cut from
    DecodeBuffer output;
    // A record's failure, or one reading the archive after the records.
    std::exception_ptr failure;
    bool done = false;

    [[nodiscard]] ByteView payload_of(const BatchRecord& record) const {
        return ByteView(input).subspan(record.payload_at,
                                       static_cast<std::size_t>(record.header.payload_size));
    }
    // A Done record's chunk: its payload for stored bytes (no copy), or what
    // it decoded to in the output.
    [[nodiscard]] ByteView chunk_of(const BatchRecord& record) const {
        return record.stored
                   ? payload_of(record)
                   : output.view().subspan(record.out_begin, record.out_end - record.out_begin);
    }
};

// One thread's decoding state, ended with the thread.
struct DecodingThread {
    DecodingThread(MemoryLimit& memory, bool may_wait) : ctx(memory, may_wait) {}
    DecoderContext ctx;
    Sha256 sha;
};

}  // namespace zuv

// One record's life, from the archive to the output, and the batch it is
// cut in.
//
// What the format asks of every record, in the order it asks it: the
// record's line ("Chunk pattern {pattern_id}, size {comp_len}") is logged,
// its pattern's decoder is looked up (an identifier without one fails with
// the identifier alone), the payload is decoded, and the first four bytes of
// the SHA-256 of the result must equal the stored check value ("Chunk hash
// mismatch" otherwise; a value cut short by the end of the file never
// matches). How a record is cut from a file that ends early is the
// RecordReader's (record_reader.h).
//
// A record's states, and the only thread that may change each:
//
//   Cut ──► Decoded ──► Checked ──► Committed
//    │         │                        ▲
//    │         ▼                        │
//    ├──────► Failed                    │
//    │         ▲                        │
//    └──► Large ────────────────────────┘
//
// - Cut, Large or Failed: set by the cutting thread, under the pipeline's
//   cut mutex (cut_batch). Large: the payload stays in the archive, to be read
//   when its turn comes (it is big, or the batch could not get room for
//   it). Failed: the record has no decoder, or its payload could not be
//   read.
// - Cut → Decoded → Checked, Cut → Large, Cut or Decoded → Failed: the
//   decoding thread that holds the batch (decode_batch). Decoded: its chunk
//   lies in the batch's `decoded` (a stored chunk: its payload, in the
//   batch's input, where it is checked without a copy). Large: the chunk
//   cannot be decoded there (it outgrows the window, or needs memory only
//   the committing thread may wait for, or memory was refused: the buffer
//   could not grow, or the decoder could not get its own).
//   Failed: the batch's failure belongs to it.
// - Checked or Large → Committed, Large → Failed: the committing thread
//   (Committer::commit). It hands each record to the destination in one
//   call (RecordOutput, destination.h): a Checked chunk whole, a Large one
//   as a LargeChunk it decodes, checks and writes there; a Large chunk that
//   fails there, or whose bytes the destination refuses, is Failed, its
//   failure the batch's. A record still Cut there was left by a cancel.
//   Committed ends a record's life: nothing in the run reads it (the batch
//   is cut anew), only the record job's tests, which see from it how far a
//   commit got.
//
// A batch goes from one thread to the next through the pipeline's mutex
// (Batch::done), so its records are changed by one thread at a time. One
// field of the batch and one read cross: while the batch is still being
// decoded, the committing thread logs its first record's line as soon as
// every earlier record has committed, reading that record's header, which
// no one changes after the cut, and setting first_line_logged, which no
// other thread touches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "bytes.h"
#include "decoders/decode_buffer.h"
#include "decoders/decoder_context.h"
#include "decoders/pattern_decoders.h"
#include "destination.h"
#include "digest/sha256.h"
#include "files/input_file.h"
#include "run/chunk_ratios.h"
#include "run/large_chunk_writer.h"
#include "run/record_reader.h"
#include "run/run_progress.h"
#include "zuv/zuv.h"

namespace zuv {

enum class RecordState : std::uint8_t { Cut, Decoded, Checked, Large, Failed, Committed };

// One cache line: a record is cut, decoded and checked on one thread and
// committed on another, and with millions of small records every byte of it
// shows (at 88 bytes a record, restoring 5M of them took 8 % more CPU).
// Offsets in a batch fit 32 bits, as its buffers never exceed its window
// (at most MAX_WINDOW, pipeline.h) by more than half.
struct alignas(64) RecordJob {
    RecordHeader header;
    std::uint32_t payload_at = 0;     // in Batch::input
    std::uint32_t decoded_begin = 0;  // in Batch::decoded
    std::uint32_t decoded_end = 0;
    RecordState state = RecordState::Cut;
    bool in_archive = false;  // the payload was not read into the batch
    bool taken_back = false;  // its decoder took back bytes it had given

    // Its pattern's decoder, which the cut made sure of; looked up where
    // needed, as a pointer would not fit the line.
    [[nodiscard]] const PatternEntry& pattern() const {
        return PATTERN_DECODERS[header.pattern_id];
    }
};
static_assert(sizeof(RecordJob) == 64);

struct Batch {
    explicit Batch(std::size_t window) : decoded(window) {}

    std::vector<RecordJob> records;
    Bytes input;  // the archive's bytes the records were cut from
    DecodeBuffer decoded;
    // A record's failure, or one reading the archive after the records.
    std::exception_ptr failure;
    bool done = false;  // decoded and checked; under the pipeline's mutex
    // Set by the decoding thread when every record is Checked, none took
    // bytes back and their chunks lie one after another in memory, as
    // `chunks`: without log lines the commit is then one hand-on, and the
    // committing thread reads no record the decoding thread wrote.
    bool one_run = false;
    ByteView chunks;
    // The first record's line is logged; the committing thread's alone.
    bool first_line_logged = false;

    [[nodiscard]] ByteView payload_of(const RecordJob& record) const {
        return ByteView(input).subspan(record.payload_at,
                                       static_cast<std::size_t>(record.header.payload_size));
    }
    // A Decoded or Checked record's chunk.
    [[nodiscard]] ByteView chunk_of(const RecordJob& record) const {
        return record.pattern().stored
                   ? payload_of(record)
                   : decoded.view().subspan(record.decoded_begin,
                                            record.decoded_end - record.decoded_begin);
    }
};

// One thread's decoding state, ended with the run.
struct DecodingThread {
    DecodingThread(MemoryLimit& memory, bool may_wait) : ctx(memory, may_wait) {}
    DecoderContext ctx;
    Sha256 sha;
};

// How batches are cut: the archive bytes a batch is cut to (its last record
// takes in what it needs beyond them), the payload size above which a
// payload stays in the archive, and, with `ratios`, the decoded bytes its
// window holds: a batch ends before the next record is expected not to fit.
struct BatchCut {
    std::size_t bytes;
    std::uint64_t left_in_archive;
    std::uint64_t window = UINT64_MAX;
    const ChunkRatios* ratios = nullptr;
};

// Cuts the next batch of records off `reader` into `batch`. The cutting
// thread, under the pipeline's cut mutex: records are cut in order. Leaves
// batch.failure set when no record can be cut after these. Throws
// std::bad_alloc, with `reader` untouched, when the batch's room cannot be
// had.
void cut_batch(Batch& batch, RecordReader& reader, BatchCut cut);

// Decodes the batch's records into batch.decoded, then checks them, and
// teaches `learnt` what its payloads decoded to. The decoding thread that
// holds the batch; stops at a cancel.
void decode_batch(Batch& batch, DecodingThread& thread, const RunProgress& progress,
                  ChunkRatios* learnt = nullptr);

// The committing thread's side: logs, writes and decodes large chunks, in
// record order.
class Committer {
  public:
    // `ctx`: the committing thread's decoding state, which may wait for memory.
    Committer(const InputFile& archive, Destination& out, const LogSink& log, RunProgress& progress,
              DecoderContext& ctx, std::size_t window);

    // Logs the batch's first line ahead of its commit, while another thread
    // decodes it: every earlier record has committed.
    void log_first_line(Batch& batch);

    // Logs the batch's lines and hands each record to the destination, in
    // record order, and rethrows the batch's failure at its record.
    void commit(Batch& batch);
    // After the last batch: hands on the chunks still gathered.
    void finish() { hand_on_gathered(); }

  private:
    // Hands on a small chunk with those before it, a larger one alone.
    void gather(ByteView chunk);
    void hand_on_gathered();
    void commit_each(Batch& batch);
    void commit_one_run(Batch& batch);
    // Hands on a chunk the batch could not hold, to be decoded, checked and
    // written there.
    void commit_large(const Batch& batch, const RecordJob& record);

    const InputFile& archive_;
    Destination& out_;
    const LogSink& log_;
    RunProgress& progress_;
    DecoderContext& ctx_;
    LargeChunkWriter writer_;
    DecodeBuffer large_buffer_;
    // Small checked chunks not yet handed on, copied out of their batches.
    Bytes gathered_;
};

}  // namespace zuv

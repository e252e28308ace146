// The committing side of a run: records in order, once decoded, are logged,
// written and, when a batch could not hold them, streamed.
#pragma once

#include <cstddef>

#include "files/input_file.h"
#include "run/batch.h"
#include "run/chunk_stream.h"
#include "run/restore_sink.h"
#include "run/run_progress.h"
#include "zuv/zuv.h"

namespace zuv {

class Committer {
  public:
    // `ctx`: the committing thread's decoding state, which may wait for memory.
    Committer(const InputFile& archive, RestoreSink& output, const LogSink& log,
              RunProgress& progress, DecoderContext& ctx, std::size_t window);

    // Logs "Chunk pattern {pattern_id}, size {comp_len}".
    void log_line(const BatchRecord& record) const;

    // Logs the batch's lines (the first one unless `first_logged`), writes
    // its chunks and streams its large ones, in record order, and rethrows
    // the batch's failure at its record.
    void commit(Batch& batch, bool first_logged);

  private:
    // Writes what `held` holds unless `chunk` follows it in memory; returns
    // what is held afterwards.
    ByteView hold(ByteView held, ByteView chunk);
    void write_held(ByteView& held);
    // Decodes, hashes and writes a chunk the batch could not hold.
    void commit_large(const Batch& batch, const BatchRecord& record);

    const InputFile& archive_;
    RestoreSink& output_;
    const LogSink& log_;
    RunProgress& progress_;
    DecoderContext& ctx_;
    ChunkStream stream_;
    DecodeBuffer stream_buffer_;
};

}  // namespace zuv

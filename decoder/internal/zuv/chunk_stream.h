// A chunk too large for the in-flight window, on its way to the restored
// output: each piece the decoder hands on is hashed and written at once, so
// a chunk of any size takes no more memory than the window. The committing
// thread alone uses it, in record order.
#pragma once

#include <cstdint>

#include "zuv/restored_output.h"
#include "zuv/run_progress.h"
#include "zuv/sha256.h"

namespace zuv {

class ChunkStream {
  public:
    ChunkStream(RestoredOutput& output, RunProgress& progress)
        : output_(output), progress_(progress) {}

    // Starts a chunk whose payload begins at `payload_offset` in the archive.
    void begin(std::uint64_t payload_offset);
    // The next decoded bytes; `input_consumed` is how far into the payload
    // the decoder has read. Throws CancelledError when the run is stopped.
    void take(ByteView bytes, std::uint64_t input_consumed);
    // Remembers this point of the chunk; rewind_to_snapshot() comes back.
    void snapshot();
    void rewind_to_snapshot();
    // The chunk's check value.
    ChunkHash finish() { return sha_.first4(); }

  private:
    RestoredOutput& output_;
    RunProgress& progress_;
    Sha256 sha_;
    Sha256 snapshot_sha_;
    std::uint64_t payload_offset_ = 0;
    std::uint64_t snapshot_size_ = 0;  // of the restored output
};

}  // namespace zuv

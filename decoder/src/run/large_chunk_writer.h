// A chunk too large for the in-flight window, on its way through it: each
// piece the decoder hands on is hashed and written at once, so a chunk of
// any size takes no more memory than the window, and the check value is
// taken over the very bytes written. A large piece is hashed on a thread of
// the writer's own while the committing thread writes it.
#pragma once

#include <cstdint>
#include <memory>

#include "decoders/chunk_sink.h"
#include "destination.h"
#include "digest/sha256.h"
#include "run/background_hash.h"
#include "run/record_reader.h"
#include "run/run_progress.h"

namespace zuv {

class LargeChunkWriter final : public ChunkSink {
  public:
    LargeChunkWriter(Destination& out, RunProgress& progress) : out_(out), progress_(progress) {}
    LargeChunkWriter(const LargeChunkWriter&) = delete;
    LargeChunkWriter& operator=(const LargeChunkWriter&) = delete;
    ~LargeChunkWriter();

    // Starts the chunk of `record`.
    void begin(const RecordHeader& record);
    // The next decoded bytes; `input_consumed` is how far into the payload
    // the decoder has read. Throws CancelledError when the run stops.
    void take(ByteView bytes, std::uint64_t input_consumed) override;
    // Remembers this point of the chunk; take_back_to_mark() comes back.
    void mark() override;
    void take_back_to_mark() override;
    // Ends the chunk: the check value of every byte taken and kept.
    [[nodiscard]] ChunkHash finish();

  private:
    // The thread that hashes large pieces, started with the first one;
    // nullptr when none could be started.
    BackgroundHash* background();

    Destination& out_;
    RunProgress& progress_;
    Sha256 sha_;
    Sha256 mark_sha_;
    std::uint64_t payload_offset_ = 0;
    std::unique_ptr<BackgroundHash> background_;
    bool no_background_ = false;
};

}  // namespace zuv

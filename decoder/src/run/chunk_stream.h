// A chunk too large for the in-flight window, on its way through it: each
// piece the decoder hands on is hashed and written at once, so a chunk of
// any size takes no more memory than the window.
//
// The same chunk may pass twice: a worker hashes it to check it while the
// committing thread writes it, each with a stream of its own, so the
// SHA-256 of a large chunk does not hold up the writing of the output.
#pragma once

#include <atomic>
#include <cstdint>

#include "decoders/chunk_sink.h"
#include "digest/sha256.h"
#include "run/restore_sink.h"
#include "run/run_progress.h"

namespace zuv {

class ChunkStream final : public ChunkSink {
  public:
    // `output`: where the bytes go (nullptr: nowhere). `reports`: the stream
    // reports progress, so only the committing thread may use it. `stop`:
    // ends the stream with CancelledError once set, as the run's cancel does.
    ChunkStream(RestoreSink* output, RunProgress& progress, bool reports,
                const std::atomic<bool>* stop = nullptr)
        : output_(output), progress_(progress), reports_(reports), stop_(stop) {}

    // Whether the chunks that follow are hashed for their check value
    // (default: yes).
    void set_hashing(bool hashing) { hashing_ = hashing; }
    [[nodiscard]] bool hashing() const { return hashing_; }
    // Starts a chunk whose payload begins at `payload_offset` in the archive.
    void begin(std::uint64_t payload_offset);
    // The next decoded bytes; `input_consumed` is how far into the payload
    // the decoder has read. Throws CancelledError when the run stops.
    void take(ByteView bytes, std::uint64_t input_consumed) override;
    // Remembers this point of the chunk; rewind_to_snapshot() comes back.
    void snapshot() override;
    void rewind_to_snapshot() override;
    // The chunk's check value (when hashing).
    ChunkHash finish() { return sha_.first4(); }

  private:
    RestoreSink* output_;
    RunProgress& progress_;
    bool reports_;
    const std::atomic<bool>* stop_;
    bool hashing_ = true;
    Sha256 sha_;
    Sha256 snapshot_sha_;
    std::uint64_t payload_offset_ = 0;
    std::uint64_t snapshot_size_ = 0;  // of the restored output
};

}  // namespace zuv

// Where a DecodeBuffer drains the bytes of a chunk too large for its window.
// The run implements it; decoders and their buffers know only this, so the
// dependency runs from the run down to the decoders and never back up.
#pragma once

#include <cstdint>

#include "bytes.h"

namespace zuv {

class ChunkSink {
  public:
    ChunkSink(const ChunkSink&) = delete;
    ChunkSink& operator=(const ChunkSink&) = delete;

    // The next decoded bytes; `input_consumed` is how far into the payload
    // the decoder has read.
    virtual void take(ByteView bytes, std::uint64_t input_consumed) = 0;
    // Remembers this point of the chunk; take_back_to_mark() comes back to
    // it (an LZMA stream that fails after others).
    virtual void mark() = 0;
    virtual void take_back_to_mark() = 0;

  protected:
    ChunkSink() = default;
    ChunkSink(ChunkSink&&) = default;
    ChunkSink& operator=(ChunkSink&&) = default;
    ~ChunkSink() = default;
};

}  // namespace zuv

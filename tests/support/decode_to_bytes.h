// Runs one chunk decoder outside the pipeline, for tests of the decoders.
#pragma once

#include <algorithm>
#include <cstddef>

#include "decoders/decode_buffer.h"
#include "decoders/decoder_context.h"
#include "decoders/memory_limit.h"
#include "decoders/pattern_decoders.h"
#include "run/large_chunk_writer.h"
#include "run/machine_memory.h"
#include "run/memory_destination.h"
#include "run/run_progress.h"

namespace zuv::test {

// A window no test chunk reaches.
inline constexpr std::size_t UNBOUNDED_WINDOW = std::size_t{1} << 40;

// What one chunk decoder appends to an empty output held whole.
inline Bytes decode_to_bytes(ChunkDecoder decoder, ByteView payload,
                             std::uint64_t memory_limit = default_memory_limit()) {
    MemoryLimit memory(memory_limit);
    DecoderContext ctx(memory, true);
    DecodeBuffer out(UNBOUNDED_WINDOW);
    decoder(payload, out, ctx);
    return {out.view().begin(), out.view().end()};
}

// A payload given to a decoder in pieces of `piece` bytes.
class PiecesOf final : public PayloadPieces {
  public:
    PiecesOf(ByteView bytes, std::size_t piece)
        : rest_(bytes), size_(bytes.size()), piece_(piece) {}

    [[nodiscard]] std::uint64_t size() const override { return size_; }
    ByteView next() override {
        const ByteView piece = rest_.first(std::min(piece_, rest_.size()));
        rest_ = rest_.subspan(piece.size());
        return piece;
    }
    [[nodiscard]] bool done() const override { return rest_.empty(); }

  private:
    ByteView rest_;
    std::size_t size_;
    std::size_t piece_;
};

// Pieces that end anywhere in a code, a pair or a stream's header.
inline constexpr std::size_t ODD_PIECE = 61;

// The same through a window of `window` bytes that hands each full window
// on, as the pipeline does with a chunk too large to hold; with the payload
// in pieces of ODD_PIECE bytes, as the run reads one too large to hold, when
// the decoder is the table's and has a form that reads pieces.
inline Bytes decode_streaming(ChunkDecoder decoder, ByteView payload, std::size_t window,
                              std::uint64_t memory_limit = default_memory_limit()) {
    MemoryLimit memory(memory_limit);
    DecoderContext ctx(memory, true);
    Bytes restored;
    MemoryDestination sink(restored);
    const RunHooks hooks;
    RunProgress progress(hooks, payload.size());
    LargeChunkWriter writer(sink, progress);
    DecodeBuffer out(window);
    out.drain_to(&writer);
    writer.begin({});
    const auto entry = std::ranges::find(PATTERN_DECODERS, decoder, &PatternEntry::decode);
    if (entry != PATTERN_DECODERS.end() && entry->decode_pieces != nullptr) {
        PiecesOf pieces(payload, ODD_PIECE);
        entry->decode_pieces(pieces, out, ctx);
    } else {
        decoder(payload, out, ctx);
    }
    out.flush();
    return restored;
}

}  // namespace zuv::test

// Runs one chunk decoder outside the pipeline, for tests of the decoders.
#pragma once

#include <cstddef>

#include "decoders/decode_buffer.h"
#include "decoders/decoder_context.h"
#include "decoders/memory_limit.h"
#include "decoders/pattern_decoders.h"
#include "run/chunk_stream.h"
#include "run/restore_sink.h"
#include "run/run_progress.h"

namespace zuv::test {

// A window no test chunk reaches.
inline constexpr std::size_t UNBOUNDED_WINDOW = std::size_t{1} << 40;

// What one chunk decoder appends to an empty output held whole.
inline Bytes decode_to_bytes(ChunkDecoder decoder, ByteView comp,
                             std::uint64_t memory_limit = default_memory_limit()) {
    MemoryLimit memory(memory_limit);
    DecoderContext ctx(memory, true);
    DecodeBuffer out(UNBOUNDED_WINDOW);
    decoder(comp, out, ctx);
    return {out.view().begin(), out.view().end()};
}

// The same through a window of `window` bytes that hands each full window
// on, as the pipeline does with a chunk too large to hold.
inline Bytes decode_streaming(ChunkDecoder decoder, ByteView comp, std::size_t window,
                              std::uint64_t memory_limit = default_memory_limit()) {
    MemoryLimit memory(memory_limit);
    DecoderContext ctx(memory, true);
    Bytes restored;
    RestoreSink output({.memory = &restored});
    const RunHooks hooks;
    RunProgress progress(hooks, comp.size());
    ChunkStream stream(output, progress);
    DecodeBuffer out(window);
    out.stream_to(&stream);
    stream.begin({});
    decoder(comp, out, ctx);
    out.flush();
    return restored;
}

}  // namespace zuv::test

// What the fuzz targets share: the window that keeps bombs cheap, the way a
// finding is reported, and running one chunk decoder the way the pipeline
// does, held whole or streamed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"

namespace zuv::fuzz {

// Small enough that a bomb stops within milliseconds, far above what an
// honest decoder produces from the inputs libFuzzer builds.
inline constexpr std::size_t WINDOW = std::size_t{1} << 20;
// Held to this, an LZMA header claiming a large dictionary is refused at
// once instead of allocated.
inline constexpr std::uint64_t MEMORY_LIMIT = std::uint64_t{64} << 20;

// A broken guarantee that is no sanitizer report: print it and abort, which
// libFuzzer records as a crash with the input that caused it.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

// Stands for the chunks before this one; a decoder must leave it alone.
inline constexpr std::array<std::uint8_t, 5> EARLIER_CHUNKS = {0xDE, 0xAD, 0x00, 0xBE, 0xEF};

struct Decoded {
    enum class Result { Chunk, Refused, TooLarge };
    Result result = Result::Chunk;
    Bytes chunk;

    bool operator==(const Decoded&) const = default;
};

// Decodes `payload` behind EARLIER_CHUNKS in a window of `window` bytes. Any
// exception but zuv::Error escapes to libFuzzer, which reports it.
inline Decoded decode_chunk(ChunkDecoder decoder, ByteView payload, std::size_t window = WINDOW) {
    MemoryLimit memory(MEMORY_LIMIT);
    DecoderContext ctx(memory, true);
    DecodeBuffer out(window + EARLIER_CHUNKS.size());
    out.append(EARLIER_CHUNKS);
    Decoded decoded;
    try {
        decoder(payload, out, ctx);
    } catch (const Error&) {
        decoded.result = Decoded::Result::Refused;
    } catch (const DeferToCommitter&) {
        decoded.result = Decoded::Result::TooLarge;
    }
    if (out.size() < EARLIER_CHUNKS.size() ||
        !std::ranges::equal(out.view().first(EARLIER_CHUNKS.size()), EARLIER_CHUNKS)) {
        finding("the decoder changed bytes that were in the buffer before its chunk");
    }
    if (decoded.result == Decoded::Result::Chunk) {
        const ByteView chunk = out.view(EARLIER_CHUNKS.size());
        decoded.chunk.assign(chunk.begin(), chunk.end());
    }
    return decoded;
}

// The chunk of `decoded` once more, through a window of `window` bytes that
// hands each full window on: it must come out the same.
inline void check_streaming(ChunkDecoder decoder, ByteView payload, const Decoded& decoded,
                            std::size_t window) {
    if (decoded.result == Decoded::Result::TooLarge) {
        return;
    }
    Decoded streamed;
    try {
        streamed.chunk = test::decode_streaming(decoder, payload, window, MEMORY_LIMIT);
    } catch (const Error&) {
        streamed.result = Decoded::Result::Refused;
    }
    if (streamed != decoded) {
        finding("streaming the chunk through a small window changed the outcome");
    }
}

}  // namespace zuv::fuzz

// What the fuzz targets share: the memory limit that keeps bombs cheap, the
// way a finding is reported, and running one chunk decoder the way the
// archive loop does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "zuv/zuv.h"

namespace zuv::fuzz {

// Small enough that a bomb ends in zuv::Error within milliseconds, far above
// what an honest decoder produces from the inputs libFuzzer builds.
inline constexpr std::size_t MEMORY_LIMIT = std::size_t{64} << 20;

// A broken guarantee that is no sanitizer report: print it and abort, which
// libFuzzer records as a crash with the input that caused it.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

// Stands for the chunks before this one; a decoder must leave it alone.
inline constexpr std::array<std::uint8_t, 5> EARLIER_CHUNKS = {0xDE, 0xAD, 0x00, 0xBE, 0xEF};

// Decodes `comp` behind EARLIER_CHUNKS. Returns the buffer, or nothing when
// the decoder refused the payload with zuv::Error; any other exception
// escapes to libFuzzer, which reports it.
inline std::optional<OutputBuffer> decode_chunk(ChunkDecoder decoder, ByteView comp,
                                                std::size_t memory_limit = MEMORY_LIMIT) {
    OutputBuffer out(memory_limit);
    out.append(EARLIER_CHUNKS);
    bool refused = false;
    try {
        decoder(comp, out);
    } catch (const Error&) {
        refused = true;
    }
    if (out.size() < EARLIER_CHUNKS.size() ||
        !std::ranges::equal(out.view().first(EARLIER_CHUNKS.size()), EARLIER_CHUNKS)) {
        finding("the decoder changed bytes that were in the buffer before its chunk");
    }
    if (refused) {
        return std::nullopt;
    }
    return out;
}

// The decoded chunk alone.
inline ByteView chunk_of(const OutputBuffer& out) { return out.view(EARLIER_CHUNKS.size()); }

}  // namespace zuv::fuzz

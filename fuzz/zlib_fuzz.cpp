// Fuzz target for patterns 3 and 7, one zlib stream. On every input:
// - the decoder appends a chunk or throws zuv::Error, nothing else, and never
//   touches what the buffer held before (no sanitizer report, no leak);
// - output past the window stops the chunk, never a large allocation;
// - held whole or streamed through a small window, the outcome is the same;
// - bytes behind a stream are ignored: a payload that decoded decodes to the
//   same chunk with a copy of itself appended.
#include <cstddef>
#include <cstdint>

#include "decoders/pattern_decoders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuv;
    const ByteView payload(data, size);
    const fuzz::Decoded alone = fuzz::decode_chunk(decode_pattern3_zlib, payload);
    fuzz::check_streaming(decode_pattern3_zlib, payload, alone, 1 + size % 4096);
    if (alone.result != fuzz::Decoded::Result::Chunk) {
        return 0;
    }
    Bytes doubled(payload.begin(), payload.end());
    doubled.insert(doubled.end(), payload.begin(), payload.end());
    if (fuzz::decode_chunk(PATTERN_DECODERS[7].decode, doubled) != alone) {
        fuzz::finding("bytes behind a complete zlib stream changed its chunk");
    }
    return 0;
}

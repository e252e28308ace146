// Fuzz target for patterns 3 and 7, one zlib stream. On every input:
// - the decoder appends a chunk or throws zuv::Error, nothing else, and never
//   touches what the buffer held before (no sanitizer report, no leak);
// - output past the memory limit ends in zuv::Error, never in a large
//   allocation;
// - bytes behind a stream are ignored: a payload that decoded decodes to the
//   same chunk with a copy of itself appended.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "zuv/pattern_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuv;
    const ByteView comp(data, size);
    const std::optional<OutputBuffer> alone = fuzz::decode_chunk(decode_pattern3_zlib, comp);
    if (!alone) {
        return 0;
    }
    Bytes doubled(comp.begin(), comp.end());
    doubled.insert(doubled.end(), comp.begin(), comp.end());
    const std::optional<OutputBuffer> followed =
        fuzz::decode_chunk(decode_pattern7_zero_plus_zlib, doubled);
    if (!followed || !std::ranges::equal(fuzz::chunk_of(*alone), fuzz::chunk_of(*followed))) {
        fuzz::finding("bytes behind a complete zlib stream changed its chunk");
    }
    return 0;
}

// Differential fuzz target for patterns 2 and 6, the run-length codes. The
// first input byte picks the code (even: 0x00 runs, odd: 0xFF runs), the rest
// is the payload. On every input the decoder gives exactly what a plain
// byte-by-byte reading of the code gives, held whole or streamed through a
// small window; it never touches what the buffer held before, throws anything
// but zuv::Error, or trips a sanitizer.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

namespace {

// The code as plainly as it can be read: a marker with a byte behind it is a
// pair standing for that many markers; any other byte stands for itself.
zuv::Bytes expand_plainly(zuv::ByteView payload, std::uint8_t marker) {
    zuv::Bytes out;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        if (payload[i] == marker && i + 1 < payload.size()) {
            out.insert(out.end(), payload[++i], marker);
        } else {
            out.push_back(payload[i]);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuv;
    if (size == 0) {
        return 0;
    }
    const bool ff_runs = (data[0] & 1) != 0;
    const ByteView payload(data + 1, size - 1);
    const ChunkDecoder decoder = ff_runs ? decode_pattern6_ff_rle : decode_pattern2_zero_rle;
    // A payload expands at most 128 times: the window always holds it.
    const fuzz::Decoded decoded = fuzz::decode_chunk(decoder, payload, 128 * payload.size() + 1);
    if (decoded.result != fuzz::Decoded::Result::Chunk ||
        decoded.chunk != expand_plainly(payload, ff_runs ? 0xFF : 0x00)) {
        fuzz::finding("the run-length decoder disagrees with the plain reading of the code");
    }
    fuzz::check_streaming(decoder, payload, decoded, 1 + size % 1000);
    return 0;
}

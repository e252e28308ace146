// Fuzz target for pattern 4, .xz and legacy .lzma streams back to back. On
// every input the decoder appends a chunk or throws zuv::Error, nothing else;
// it never touches what the buffer held before; output past the window stops
// the chunk; a header claiming more memory than the limit is refused or
// dropped, never allocated; held whole or streamed through a small window
// (where a failing later pass takes back bytes already handed on), the
// outcome is the same; no sanitizer report and no leak, whichever pass fails.
#include <cstddef>
#include <cstdint>

#include "decoders/pattern_decoders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuv;
    const ByteView payload(data, size);
    const fuzz::Decoded decoded = fuzz::decode_chunk(decode_pattern4_lzma, payload);
    fuzz::check_streaming(decode_pattern4_lzma, payload, decoded, 1 + size % 4096);
    return 0;
}

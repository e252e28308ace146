// Fuzz target for pattern 4, .xz and legacy .lzma streams back to back. On
// every input the decoder appends a chunk or throws zuv::Error, nothing else;
// it never touches what the buffer held before; output past the memory limit
// ends in zuv::Error; no sanitizer report and no leak, whichever pass fails.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "zuv/pattern_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zuv::fuzz::decode_chunk(zuv::decode_pattern4_lzma, zuv::ByteView(data, size));
    return 0;
}

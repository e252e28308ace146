// Differential fuzz target for pattern 1, the prefix bit code. On every input
// the fast decoder, decode_pattern1_zuv, and the bit-at-a-time reference give
// the same chunk (no pattern-1 payload is refused), held whole or streamed
// through a small window. Neither may touch what the buffer held before,
// throw anything but zuv::Error, or trip a sanitizer. The window is small and
// inputs are capped, so the reference stays fast.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "prefix_code_reference.h"

namespace {

// One code can expand 17 bits to 65,535 bytes: 256 KiB holds 4 of them,
// enough to reach every branch and the window's end while every run stays
// quick.
constexpr std::size_t DIFFERENTIAL_WINDOW = std::size_t{256} << 10;
constexpr std::size_t LONGEST_INPUT = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuv;
    if (size > LONGEST_INPUT) {
        return -1;  // keeps the reference's bit-by-bit work bounded
    }
    const ByteView payload(data, size);
    const fuzz::Decoded fast =
        fuzz::decode_chunk(decode_pattern1_zuv, payload, DIFFERENTIAL_WINDOW);
    const fuzz::Decoded reference =
        fuzz::decode_chunk(decode_pattern1_reference, payload, DIFFERENTIAL_WINDOW);
    if (fast.result == fuzz::Decoded::Result::Refused) {
        fuzz::finding("the pattern-1 decoder refused a payload");
    }
    if (fast != reference) {
        fuzz::finding("the fast and the reference pattern-1 decoders disagree");
    }
    fuzz::check_streaming(decode_pattern1_zuv, payload, fast, 1 + size % 4096);
    return 0;
}

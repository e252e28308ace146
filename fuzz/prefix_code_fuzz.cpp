// Differential fuzz target for pattern 1, the prefix bit code. On every input
// the fast decoder, decode_pattern1_zuv, and the bit-at-a-time reference
// agree: both give the same chunk, or both refuse it (only the memory limit
// can refuse a pattern-1 payload). Neither may touch what the buffer held
// before, throw anything but zuv::Error, or trip a sanitizer. The memory
// limit is small and inputs are capped, so the reference stays fast.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "zuv/pattern_decoders.h"
#include "zuv/prefix_code_reference.h"

namespace {

// One code can expand 17 bits to 65,535 bytes: 256 KiB holds 4 of them,
// enough to reach every branch and the limit itself while every run stays
// quick.
constexpr std::size_t DIFFERENTIAL_LIMIT = std::size_t{256} << 10;
constexpr std::size_t LONGEST_INPUT = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuv;
    if (size > LONGEST_INPUT) {
        return -1;  // keeps the reference's bit-by-bit work bounded
    }
    const ByteView comp(data, size);
    const std::optional<OutputBuffer> fast =
        fuzz::decode_chunk(decode_pattern1_zuv, comp, DIFFERENTIAL_LIMIT);
    const std::optional<OutputBuffer> reference =
        fuzz::decode_chunk(decode_pattern1_reference, comp, DIFFERENTIAL_LIMIT);
    if (fast.has_value() != reference.has_value()) {
        fuzz::finding("only one of the fast and the reference pattern-1 decoders refused");
    }
    if (fast && !std::ranges::equal(fuzz::chunk_of(*fast), fuzz::chunk_of(*reference))) {
        fuzz::finding("the fast and the reference pattern-1 decoders disagree");
    }
    return 0;
}

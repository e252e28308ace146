// Differential fuzz target for patterns 2 and 6, the run-length codes. The
// first input byte picks the code (even: 0x00 runs, odd: 0xFF runs), the rest
// is the payload. On every input the decoder gives exactly what a plain
// byte-by-byte reading of the code gives, or both run into the memory limit;
// it never touches what the buffer held before, throws anything but
// zuv::Error, or trips a sanitizer.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "zuv/pattern_decoders.h"

namespace {

// The code as plainly as it can be read: a marker with a byte behind it is a
// pair standing for that many markers; any other byte stands for itself.
void expand_plainly(zuv::ByteView comp, std::uint8_t marker, zuv::OutputBuffer& out) {
    for (std::size_t i = 0; i < comp.size(); ++i) {
        if (comp[i] == marker && i + 1 < comp.size()) {
            out.append_fill(comp[++i], marker);
        } else {
            out.append_fill(1, comp[i]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuv;
    if (size == 0) {
        return 0;
    }
    const bool ff_runs = (data[0] & 1) != 0;
    const ByteView comp(data + 1, size - 1);
    const std::uint8_t marker = ff_runs ? 0xFF : 0x00;
    const std::optional<OutputBuffer> decoded =
        fuzz::decode_chunk(ff_runs ? decode_pattern6_ff_rle : decode_pattern2_zero_rle, comp);
    std::optional<OutputBuffer> expected(std::in_place, fuzz::MEMORY_LIMIT);
    try {
        expand_plainly(comp, marker, *expected);
    } catch (const Error&) {
        expected.reset();
    }
    if (decoded.has_value() != expected.has_value() ||
        (decoded && !std::ranges::equal(fuzz::chunk_of(*decoded), expected->view()))) {
        fuzz::finding("the run-length decoder disagrees with the plain reading of the code");
    }
    return 0;
}

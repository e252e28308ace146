// Patterns 2 and 6: run-length codes for 0x00 and 0xFF. A marker byte and the
// byte behind it form a pair standing for that many (0 to 255) run bytes;
// every other byte stands for itself. The count byte is never read as a
// marker, a marker that is the payload's last byte stands for itself, and the
// other pattern's marker is an ordinary byte. Every payload decodes.
#include <cstring>

#include "zuv/pattern_decoders.h"

namespace zuv {
namespace {

// Copies the bytes between markers in one piece and writes each run with one
// fill; the output grows once per pair.
void expand_runs(ByteView comp, OutputBuffer& out, std::uint8_t marker, std::uint8_t run_byte) {
    const std::uint8_t* pos = comp.data();
    const std::uint8_t* const end = pos + comp.size();
    while (pos != end) {
        const auto* found = static_cast<const std::uint8_t*>(
            std::memchr(pos, marker, static_cast<std::size_t>(end - pos)));
        if (found == nullptr || end - found < 2) {
            out.append(ByteView(pos, end));
            return;
        }
        const auto literal_len = static_cast<std::size_t>(found - pos);
        const std::size_t run_len = found[1];
        if (literal_len + run_len != 0) {
            std::uint8_t* dst = out.grow(literal_len + run_len);
            std::memcpy(dst, pos, literal_len);
            std::memset(dst + literal_len, run_byte, run_len);
        }
        pos = found + 2;
    }
}

}  // namespace

void decode_pattern2_zero_rle(ByteView comp, OutputBuffer& out) {
    expand_runs(comp, out, 0x00, 0x00);
}

void decode_pattern6_ff_rle(ByteView comp, OutputBuffer& out) {
    expand_runs(comp, out, 0xFF, 0xFF);
}

}  // namespace zuv

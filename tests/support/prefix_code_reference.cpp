// Pattern 1, bit by bit: the end of the data is tested only before the first
// bit of a code, and BitReader supplies zeros for whatever a cut code lacks.
#include "prefix_code_reference.h"

#include <cstring>

#include "bit_reader.h"
#include "decoders/prefix_code.h"

namespace zuv {
namespace {

// `n` bytes of `value` at the end of `out`.
void append_fill(DecodeBuffer& out, std::size_t n, std::uint8_t value) {
    if (n != 0) {
        std::memset(out.grow(n), value, n);
    }
}

}  // namespace

void decode_pattern1_reference(ByteView payload, DecodeBuffer& out, DecoderContext& /*ctx*/) {
    BitReader reader(payload);
    while (!reader.eof()) {
        // Prefixes 0 and 10 both introduce a run of zeros.
        if (reader.read_bit() == 0 || reader.read_bit() == 0) {
            append_fill(out, reader.read_bits(ZERO_RUN_COUNT_BITS), 0x00);
        } else if (reader.read_bit() == 0) {
            append_fill(out, 2, 0xFF);
        } else if (reader.read_bit() == 0) {
            append_fill(out, 1, LIT_TABLE[reader.read_bits(LIT_INDEX_BITS)]);
        } else {
            append_fill(out, 1, static_cast<std::uint8_t>(reader.read_bits(BYTE_VALUE_BITS)));
        }
    }
}

}  // namespace zuv

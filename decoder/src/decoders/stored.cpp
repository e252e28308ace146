// Patterns 0 and 5: stored bytes. The decoded chunk is the payload, unchanged,
// of any length including zero. The two identifiers are interchangeable.
#include "decoders/pattern_decoders.h"

namespace zuv {

void decode_pattern0_raw(ByteView comp, DecodeBuffer& out, DecoderContext& /*ctx*/) {
    out.append(comp);
}

void decode_pattern5_literal(ByteView comp, DecodeBuffer& out, DecoderContext& ctx) {
    decode_pattern0_raw(comp, out, ctx);
}

}  // namespace zuv

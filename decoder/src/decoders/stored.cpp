// Patterns 0 and 5: stored bytes. The decoded chunk is the payload, unchanged,
// of any length including zero. The two identifiers are interchangeable.
#include "decoders/pattern_decoders.h"

namespace zuv {

void decode_pattern0_stored(ByteView payload, DecodeBuffer& out, DecoderContext& /*ctx*/) {
    out.append(payload);
}

}  // namespace zuv

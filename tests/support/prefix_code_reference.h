// A pattern-1 decoder that follows the code one bit at a time through
// BitReader. Too slow for real archives; it is the plain statement of the
// format that tests, benchmarks and fuzzers hold decode_pattern1_zuv against.
#pragma once

#include "decoders/pattern_decoders.h"

namespace zuv {

void decode_pattern1_reference(ByteView payload, DecodeBuffer& out, DecoderContext& ctx);

}  // namespace zuv

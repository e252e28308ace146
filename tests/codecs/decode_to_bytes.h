#pragma once

#include "zuv/zuv.h"

namespace zuv::test {

// What one chunk decoder appends to an empty output.
inline Bytes decode_to_bytes(ChunkDecoder decoder, ByteView comp) {
    OutputBuffer out;
    decoder(comp, out);
    return {out.view().begin(), out.view().end()};
}

}  // namespace zuv::test

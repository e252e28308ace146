#pragma once

#include "zuv/restored_file.h"

namespace zuv::test {

// The restored file's pieces joined, for comparing with expected bytes.
inline Bytes joined(const RestoredFile& restored) {
    Bytes out;
    out.reserve(restored.size());
    for (const ByteView piece : restored.pieces()) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

}  // namespace zuv::test

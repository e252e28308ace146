#pragma once

#include <cstdint>

#include "zuv/bytes.h"

namespace zuv {

// One record as cut from the archive. The views point into the archive and
// may be shorter than declared when the file ends early.
struct ChunkRecord {
    std::uint64_t offset = 0;  // where the record starts in the archive
    std::uint8_t pattern_id = 0;
    std::uint32_t comp_len = 0;  // as declared
    ByteView hash_stored;
    ByteView comp_data;
};

}  // namespace zuv

#pragma once

#include <array>
#include <cstdint>

#include "zuv/bytes.h"

namespace zuv {

using ChunkHash = std::array<std::uint8_t, 4>;

// The check value stored with every chunk: the first four bytes of the
// SHA-256 digest of the decoded chunk.
ChunkHash chunk_hash_first4(ByteView chunk);

}  // namespace zuv

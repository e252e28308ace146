// The check value of a whole chunk in one call, for building archives and
// checking them; the run hashes its chunks in pieces.
#pragma once

#include "bytes.h"
#include "digest/sha256.h"

namespace zuv {

// The first four bytes of the SHA-256 digest of `chunk`.
inline ChunkHash chunk_hash_first4(ByteView chunk) {
    Sha256 sha;
    sha.update(chunk);
    return sha.first4();
}

}  // namespace zuv

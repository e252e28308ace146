// The check value, over whichever SHA-256 backend the build selected.
#include "digest/sha256.h"

namespace zuv {

ChunkHash chunk_hash_first4(ByteView chunk) {
    Sha256 sha;
    sha.update(chunk);
    return sha.first4();
}

}  // namespace zuv

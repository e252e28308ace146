// The check value, over whichever SHA-256 backend the build selected.
#include <algorithm>

#include "digest/sha256.h"

namespace zuv {

ChunkHash Sha256::first4() {
    const Sha256Digest whole = digest();
    ChunkHash first{};
    std::copy_n(whole.begin(), first.size(), first.begin());
    return first;
}

ChunkHash chunk_hash_first4(ByteView chunk) {
    Sha256 sha;
    sha.update(chunk);
    return sha.first4();
}

}  // namespace zuv

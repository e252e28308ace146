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

}  // namespace zuv

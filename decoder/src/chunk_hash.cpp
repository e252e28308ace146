#include "zuv/chunk_hash.h"

#include <openssl/evp.h>

#include <algorithm>

#include "zuv/error.h"

namespace zuv {

ChunkHash chunk_hash_first4(ByteView chunk) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_len = 0;
    if (EVP_Digest(chunk.data(), chunk.size(), digest.data(), &digest_len, EVP_sha256(), nullptr) !=
        1) {
        throw Error("SHA-256 is not available");
    }
    ChunkHash first4{};
    std::copy_n(digest.begin(), first4.size(), first4.begin());
    return first4;
}

}  // namespace zuv

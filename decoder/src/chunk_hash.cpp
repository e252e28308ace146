#include "zuv/chunk_hash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "zuv/error.h"

namespace zuv {
namespace {

struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct CtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Fetching the digest takes a lock in OpenSSL's provider store; with tens of
// thousands of small chunks hashed on several threads that would dominate, so
// it is fetched once and each thread keeps its own context.
const EVP_MD* sha256() {
    static const std::unique_ptr<EVP_MD, MdDeleter> md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    if (!md) {
        throw Error("SHA-256 is not available");
    }
    return md.get();
}

EVP_MD_CTX* thread_context() {
    thread_local const std::unique_ptr<EVP_MD_CTX, CtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx) {
        throw Error("Not enough memory to compute SHA-256");
    }
    return ctx.get();
}

}  // namespace

ChunkHash chunk_hash_first4(ByteView chunk) {
    EVP_MD_CTX* ctx = thread_context();
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_len = 0;
    if (EVP_DigestInit_ex2(ctx, sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx, chunk.data(), chunk.size()) != 1 ||
        EVP_DigestFinal_ex(ctx, digest.data(), &digest_len) != 1) {
        throw Error("SHA-256 failed");
    }
    ChunkHash first4{};
    std::copy_n(digest.begin(), first4.size(), first4.begin());
    return first4;
}

}  // namespace zuv

// SHA-256 through OpenSSL's EVP interface. The digest is fetched once per
// process: fetching takes a lock in OpenSSL's provider store, which would
// dominate with tens of thousands of small chunks hashed on several threads.
// The built-in SHA-256 is all a check value needs, so the system's OpenSSL
// configuration is not read: reading it took about 1.5 ms of every run.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "digest/sha256.h"
#include "zuv/error.h"

namespace zuv {
namespace {

struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

const EVP_MD* sha256_md() {
    static const std::unique_ptr<EVP_MD, MdFree> md = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        return std::unique_ptr<EVP_MD, MdFree>(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    }();
    if (!md) {
        throw Error(ErrorKind::internal, "SHA-256 is not available");
    }
    return md.get();
}

[[noreturn]] void fail() { throw Error(ErrorKind::internal, "SHA-256 failed"); }

}  // namespace

struct Sha256::State {
    struct CtxFree {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx{EVP_MD_CTX_new()};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->ctx) {
        fail();
    }
    reset();
}

Sha256::Sha256(const Sha256& other) : state_(std::make_unique<State>()) {
    if (!state_->ctx || EVP_MD_CTX_copy_ex(state_->ctx.get(), other.state_->ctx.get()) != 1) {
        fail();
    }
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other && EVP_MD_CTX_copy_ex(state_->ctx.get(), other.state_->ctx.get()) != 1) {
        fail();
    }
    return *this;
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::reset() {
    if (EVP_DigestInit_ex2(state_->ctx.get(), sha256_md(), nullptr) != 1) {
        fail();
    }
}

void Sha256::update(ByteView bytes) {
    if (!bytes.empty() && EVP_DigestUpdate(state_->ctx.get(), bytes.data(), bytes.size()) != 1) {
        fail();
    }
}

Sha256Digest Sha256::digest() {
    Sha256Digest digest{};
    unsigned int digest_len = 0;
    if (EVP_DigestFinal_ex(state_->ctx.get(), digest.data(), &digest_len) != 1 ||
        digest_len != digest.size()) {
        fail();
    }
    return digest;
}

}  // namespace zuv

// SHA-256 through Windows' own cryptography API (CNG), so Windows builds ship
// no crypto library of their own. Each Sha256 holds one reusable hash object:
// finishing a digest readies it for the next, so a run creates no hash object
// per chunk.
#include <windows.h>

#include "digest/sha256.h"
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "zuv/error.h"

namespace zuv {
namespace {

constexpr ULONG digest_size = 32;

[[noreturn]] void fail() { throw Error(ErrorKind::internal, "SHA-256 failed"); }

void check(NTSTATUS status) {
    if (!BCRYPT_SUCCESS(status)) {
        fail();
    }
}

// Opened once per process; opening a provider is far slower than hashing a
// small chunk.
BCRYPT_ALG_HANDLE sha256_algorithm() {
    struct Provider {
        BCRYPT_ALG_HANDLE handle = nullptr;
        Provider() {
            if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM,
                                                            nullptr, BCRYPT_HASH_REUSABLE_FLAG))) {
                handle = nullptr;
            }
        }
        Provider(const Provider&) = delete;
        Provider& operator=(const Provider&) = delete;
        ~Provider() {
            if (handle != nullptr) {
                BCryptCloseAlgorithmProvider(handle, 0);
            }
        }
    };
    static const Provider provider;
    if (provider.handle == nullptr) {
        throw Error(ErrorKind::internal, "SHA-256 is not available");
    }
    return provider.handle;
}

struct HashDestroy {
    void operator()(void* hash) const { BCryptDestroyHash(hash); }
};
using HashHandle = std::unique_ptr<void, HashDestroy>;

}  // namespace

struct Sha256::State {
    HashHandle hash;
    // Whether bytes went in since the last digest: a reusable object starts
    // afresh only by finishing one.
    bool fed = false;

    std::array<UCHAR, digest_size> finish() {
        std::array<UCHAR, digest_size> digest{};
        check(BCryptFinishHash(hash.get(), digest.data(), digest_size, 0));
        fed = false;
        return digest;
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    check(BCryptCreateHash(sha256_algorithm(), &hash, nullptr, 0, nullptr, 0,
                           BCRYPT_HASH_REUSABLE_FLAG));
    state_->hash.reset(hash);
}

Sha256::Sha256(const Sha256& other) : state_(std::make_unique<State>()) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    check(BCryptDuplicateHash(other.state_->hash.get(), &hash, nullptr, 0, 0));
    state_->hash.reset(hash);
    state_->fed = other.state_->fed;
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other) {
        Sha256 copy(other);
        std::swap(state_, copy.state_);
    }
    return *this;
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::reset() {
    if (state_->fed) {
        state_->finish();
    }
}

void Sha256::update(ByteView bytes) {
    // CNG takes at most 4 GiB - 1 per call.
    constexpr std::size_t max_piece = std::numeric_limits<ULONG>::max();
    while (!bytes.empty()) {
        const auto piece = bytes.first(std::min(bytes.size(), max_piece));
        // CNG's input parameter is not const, but it only reads it.
        check(BCryptHashData(state_->hash.get(), const_cast<PUCHAR>(piece.data()),
                             static_cast<ULONG>(piece.size()), 0));
        state_->fed = true;
        bytes = bytes.subspan(piece.size());
    }
}

Sha256Digest Sha256::digest() {
    const auto digest = state_->finish();
    Sha256Digest out{};
    std::copy(digest.begin(), digest.end(), out.begin());
    return out;
}

}  // namespace zuv

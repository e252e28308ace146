// SHA-256 (FIPS 180-4), fed in pieces. One object per thread of a run: it
// keeps the primitive's state allocated between chunks. Copyable, so that a
// decoder can mark a point in the stream and come back to it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "bytes.h"

namespace zuv {

using ChunkHash = std::array<std::uint8_t, 4>;
using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
  public:
    Sha256();
    Sha256(const Sha256& other);
    Sha256& operator=(const Sha256& other);
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    // Starts a new digest.
    void reset();
    void update(ByteView bytes);
    // The digest of everything fed since reset(), which must come before
    // the next one is fed.
    Sha256Digest digest();
    // The digest's first four bytes: the check value.
    ChunkHash first4();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zuv

// A payload as a decoder reads it: in pieces, one after another. A payload
// held in memory is one piece; one too large to hold is read from the
// archive a piece at a time as it is decoded, so that its size does not
// decide the memory of a run. The run implements the reading; decoders know
// only this.
#pragma once

#include <cstdint>
#include <utility>

#include "bytes.h"

namespace zuv {

class PayloadPieces {
  public:
    PayloadPieces(const PayloadPieces&) = delete;
    PayloadPieces& operator=(const PayloadPieces&) = delete;

    // The payload's length in bytes.
    [[nodiscard]] virtual std::uint64_t size() const = 0;
    // The next piece, valid until the next call; empty once every byte has
    // been given.
    virtual ByteView next() = 0;
    // True once no byte follows the pieces given so far.
    [[nodiscard]] virtual bool done() const = 0;

  protected:
    PayloadPieces() = default;
    PayloadPieces(PayloadPieces&&) = default;
    PayloadPieces& operator=(PayloadPieces&&) = default;
    ~PayloadPieces() = default;
};

// A payload held whole, given as one piece.
class WholePayload final : public PayloadPieces {
  public:
    explicit WholePayload(ByteView bytes) : rest_(bytes), size_(bytes.size()) {}

    [[nodiscard]] std::uint64_t size() const override { return size_; }
    ByteView next() override { return std::exchange(rest_, {}); }
    [[nodiscard]] bool done() const override { return rest_.empty(); }

  private:
    ByteView rest_;
    std::uint64_t size_;
};

}  // namespace zuv

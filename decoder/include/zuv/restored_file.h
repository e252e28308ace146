// The restored file as the list of its pieces in order: decoded chunks, and
// stored payloads referenced in place in the archive. Keeping pieces rather
// than one joined buffer means no chunk is ever copied to join them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "zuv/bytes.h"
#include "zuv/output_buffer.h"

namespace zuv {

class RestoredFile {
  public:
    // Bytes that live elsewhere (in the archive) and must outlive this.
    void add(ByteView stored) {
        if (!stored.empty()) {
            pieces_.push_back(stored);
            size_ += stored.size();
        }
    }
    void add(OutputBuffer decoded) {
        owned_.push_back(std::move(decoded));
        add(owned_.back().view());
    }

    [[nodiscard]] std::span<const ByteView> pieces() const { return pieces_; }
    [[nodiscard]] std::size_t size() const { return size_; }

  private:
    std::vector<OutputBuffer> owned_;
    std::vector<ByteView> pieces_;
    std::size_t size_ = 0;
};

}  // namespace zuv

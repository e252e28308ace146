// Where a run puts the restored bytes, in order. The caller of
// restore_archive chooses the kind once: an OutputFile or memory
// (delivering_sinks.h), or the two passes of a device or a pipe
// (checked_output.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes.h"

namespace zuv {

class RestoreSink {
  public:
    RestoreSink(const RestoreSink&) = delete;
    RestoreSink& operator=(const RestoreSink&) = delete;
    virtual ~RestoreSink() = default;

    void write(ByteView bytes) { size_ += put(bytes); }
    [[nodiscard]] std::uint64_t size() const { return size_; }

    // Remembers this point of the output; drop_back_to_mark() comes back to
    // it (a decoder takes back bytes it gave).
    void mark() {
        mark_ = size_;
        remember_mark();
    }
    void drop_back_to_mark() {
        if (mark_ < size_) {
            drop_back_to(mark_);
        }
    }
    // Takes back the bytes past `size`, which is below size(): the mark, or
    // for a sink that delivers, any point (a sink that wraps it reaches
    // past what it holds).
    void drop_back_to(std::uint64_t size) {
        take_back(size);
        size_ = size;
    }

    // Around a chunk too large for a batch, as it is written.
    virtual void begin_large(std::uint64_t /*record_number*/) {}
    virtual void end_large() {}
    // A chunk decoded in a batch, `length` bytes long, whose decoder took
    // back bytes it had given.
    virtual void note_taken_back(std::uint64_t /*record_number*/, std::uint64_t /*length*/) {}
    // After the last chunk.
    virtual void finish() {}

  protected:
    RestoreSink() = default;

  private:
    // Puts the bytes where this kind puts them; returns how many it kept.
    virtual std::size_t put(ByteView bytes) = 0;
    virtual void remember_mark() {}
    virtual void take_back(std::uint64_t size) = 0;

    std::uint64_t size_ = 0;
    std::uint64_t mark_ = 0;
};

}  // namespace zuv

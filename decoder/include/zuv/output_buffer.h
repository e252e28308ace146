// The restored file as it is being decoded.
//
// Every chunk decoder appends to one OutputBuffer, so chunks land in their
// final place and are never joined by copying. The buffer refuses to grow
// past a memory limit: a payload of a few kilobytes can claim gigabytes, and
// running out of memory must end the run with an error, not kill the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zuv/bytes.h"

namespace zuv {

// The default limit: half of the machine's physical memory, since growing a
// buffer by copying needs the old and the new one at once.
std::size_t default_memory_limit();

class OutputBuffer {
  public:
    explicit OutputBuffer(std::size_t memory_limit = default_memory_limit());

    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    [[nodiscard]] std::size_t memory_limit() const { return limit_; }
    [[nodiscard]] const std::uint8_t* data() const { return bytes_.data(); }
    [[nodiscard]] std::uint8_t* data() { return bytes_.data(); }
    // The bytes from `from` to the end.
    [[nodiscard]] ByteView view(std::size_t from = 0) const {
        return ByteView(bytes_).subspan(from);
    }

    // Adds `n` uninitialised bytes at the end and returns where they start.
    // Throws Error when the total would pass the memory limit.
    std::uint8_t* grow(std::size_t n);
    // For decoders that cannot know their output size in advance: adds up
    // to `want` uninitialised bytes (at least one, as many as the limit
    // leaves room for) and returns them. Throws Error when no room is left.
    std::span<std::uint8_t> grow_up_to(std::size_t want);
    // Drops the bytes past `new_size` (which must not exceed size()).
    void shrink_to(std::size_t new_size) { bytes_.resize(new_size); }
    void append(ByteView bytes);
    void append_fill(std::size_t n, std::uint8_t value);
    // Capacity hint; a hint beyond the limit is clamped, never an error.
    void reserve(std::size_t n);

  private:
    [[noreturn]] void fail_too_large(std::size_t wanted) const;
    bool try_reserve(std::size_t n);

    Bytes bytes_;
    std::size_t limit_;
};

}  // namespace zuv

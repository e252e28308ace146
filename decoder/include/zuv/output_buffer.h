// A decoded chunk as it is being written.
//
// Chunk decoders append to an OutputBuffer, which refuses to grow past the
// run's memory budget: a payload of a few kilobytes can claim gigabytes, and
// running out of memory must end the run with an error, not kill the process.
// The budget is charged for the buffer's capacity and shared by all buffers
// of a run, so decoding on several threads cannot exceed it either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "zuv/bytes.h"
#include "zuv/memory_budget.h"

namespace zuv {

// The default limit: half of the machine's physical memory, which leaves the
// other half for the archive, the decoders and everything else running.
std::size_t default_memory_limit();

class OutputBuffer {
  public:
    // A buffer with a budget of its own.
    explicit OutputBuffer(std::size_t memory_limit = default_memory_limit());
    // A buffer that shares `budget` with others.
    explicit OutputBuffer(std::shared_ptr<MemoryBudget> budget);
    OutputBuffer(OutputBuffer&& other) noexcept;
    OutputBuffer& operator=(OutputBuffer&& other) noexcept;
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer();

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::size_t memory_limit() const { return budget_->limit(); }
    [[nodiscard]] const std::uint8_t* data() const { return data_.get(); }
    [[nodiscard]] std::uint8_t* data() { return data_.get(); }
    // The bytes from `from` to the end.
    [[nodiscard]] ByteView view(std::size_t from = 0) const {
        return ByteView(data_.get(), size_).subspan(from);
    }

    // Adds `n` uninitialised bytes at the end and returns where they start.
    // Throws Error when the budget has no room for them.
    std::uint8_t* grow(std::size_t n);
    // For decoders that cannot know their output size in advance: adds up
    // to `want` uninitialised bytes (at least one, as many as the budget
    // leaves room for) and returns them. Throws Error when no room is left.
    std::span<std::uint8_t> grow_up_to(std::size_t want);
    // Drops the bytes past `new_size` (which must not exceed size()).
    void shrink_to(std::size_t new_size) { size_ = new_size; }
    void append(ByteView bytes);
    void append_fill(std::size_t n, std::uint8_t value);
    // Capacity hint; a hint beyond the budget is ignored, never an error.
    void reserve(std::size_t n);
    // Gives the capacity beyond the size back to the budget and the system:
    // decoders that guess their output size leave slack behind.
    void trim();

  private:
    [[noreturn]] void fail_too_large(std::size_t wanted) const;
    bool try_reserve(std::size_t n);
    void release();

    struct Free {
        void operator()(std::uint8_t* p) const;
    };

    // malloc'ed rather than a vector: realloc grows and shrinks large blocks
    // in place (by remapping, or at the top of a thread's heap), where a
    // vector would copy every byte on each step.
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // all of it taken from the budget
    std::shared_ptr<MemoryBudget> budget_;
};

}  // namespace zuv

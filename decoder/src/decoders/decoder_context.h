// What a chunk decoder keeps between chunks on one thread: the zlib and
// LZMA decoder states, created on first use, and the run's memory limit.
// Each thread of a run owns one and ends it with the run, so no state
// outlives a run or hides in thread-local storage.
#pragma once

#include <memory>

#include "decoders/memory_limit.h"

namespace zuv {

struct ZlibState;  // zlib_stream.cpp
struct LzmaState;  // lzma_stream.cpp
struct ZlibStateDeleter {
    void operator()(ZlibState* state) const;
};
struct LzmaStateDeleter {
    void operator()(LzmaState* state) const;
};

class DecoderContext {
  public:
    // `may_wait`: the thread may wait for memory that other threads hold
    // (the committing thread); others give up at once.
    DecoderContext(MemoryLimit& memory, bool may_wait) : memory_(memory), may_wait_(may_wait) {}

    [[nodiscard]] MemoryLimit& memory() const { return memory_; }
    [[nodiscard]] bool may_wait() const { return may_wait_; }
    // Takes `n` bytes of the memory limit in the thread's way.
    [[nodiscard]] bool take_memory(std::uint64_t n) const {
        return may_wait_ ? memory_.wait_take(n) : memory_.try_take(n);
    }

    std::unique_ptr<ZlibState, ZlibStateDeleter> zlib;
    std::unique_ptr<LzmaState, LzmaStateDeleter> lzma;

  private:
    MemoryLimit& memory_;
    bool may_wait_;
};

}  // namespace zuv

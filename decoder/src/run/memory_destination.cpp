/*
 * Appends bytes to the caller's buffer, or discards them and rethrows a stored failure at commit.
 */
#include "run/memory_destination.h"

#include <cstring>

namespace zuv {

std::size_t MemoryDestination::put(ByteView bytes) {
    if (!bytes.empty()) {
        // resize and memcpy: the allocator constructs byte by byte.
        const std::size_t at = memory_.size();
        memory_.resize(at + bytes.size());
        std::memcpy(memory_.data() + at, bytes.data(), bytes.size());
    }
    return bytes.size();
}

void MemoryDestination::take_back(std::uint64_t size) {
    // `size` is the total length to keep, not the count of bytes to drop.
    memory_.resize(static_cast<std::size_t>(size));
}

void DiscardingDestination::commit() {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

}  // namespace zuv

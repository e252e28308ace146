/*
 * Both sinks accept all the bytes they are given and report the full count; taking back cuts the
 * file or memory to a total size.
 */
#include "run/delivering_sinks.h"

#include <cstring>

namespace zuv {

std::size_t FileSink::put(ByteView bytes) {
    file_.write(bytes);
    file_.stop_if_write_failed();
    return bytes.size();
}

void FileSink::take_back(std::uint64_t size) {
    file_.truncate(size);
    file_.stop_if_write_failed();
}

std::size_t MemorySink::put(ByteView bytes) {
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty()) {
        // resize and memcpy: the allocator constructs byte by byte.
        const std::size_t at = memory_.size();
        memory_.resize(at + bytes.size());
        std::memcpy(memory_.data() + at, bytes.data(), bytes.size());
    }
    return bytes.size();
}

void MemorySink::take_back(std::uint64_t size) { memory_.resize(static_cast<std::size_t>(size)); }

}  // namespace zuv

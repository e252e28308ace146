#include "zuv/output_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "zuv/error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zuv {
namespace {

std::uint64_t physical_memory() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) != 0 ? status.ullTotalPhys : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    return pages > 0 && page_size > 0
               ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
               : 0;
#endif
}

}  // namespace

std::size_t default_memory_limit() {
    // Should the query fail, fall back to a size every supported desktop has.
    constexpr std::uint64_t fallback = std::uint64_t{4} << 30;
    const std::uint64_t physical = physical_memory();
    const std::uint64_t half = (physical != 0 ? physical : 2 * fallback) / 2;
    return static_cast<std::size_t>(std::min<std::uint64_t>(half, SIZE_MAX));
}

OutputBuffer::OutputBuffer(std::size_t memory_limit) : limit_(memory_limit) {}

void OutputBuffer::fail_too_large(std::size_t wanted) const {
    throw Error("Restored data would not fit in memory: it would exceed " + std::to_string(wanted) +
                " bytes, and at most " + std::to_string(limit_) + " bytes can be held");
}

std::uint8_t* OutputBuffer::grow(std::size_t n) {
    const std::size_t old_size = bytes_.size();
    if (n > limit_ - old_size) {
        fail_too_large(n > SIZE_MAX - old_size ? SIZE_MAX : old_size + n);
    }
    const std::size_t new_size = old_size + n;
    if (new_size > bytes_.capacity()) {
        // Doubling keeps appends amortised O(1); when memory is short, settle
        // for exactly what is needed before giving up.
        const std::size_t doubled = bytes_.capacity() > limit_ / 2
                                        ? limit_
                                        : std::max<std::size_t>(bytes_.capacity() * 2, 4096);
        if (!try_reserve(std::max(new_size, doubled)) && !try_reserve(new_size)) {
            fail_too_large(new_size);
        }
    }
    bytes_.resize(new_size);
    return bytes_.data() + old_size;
}

std::span<std::uint8_t> OutputBuffer::grow_up_to(std::size_t want) {
    const std::size_t n = std::max<std::size_t>(1, std::min(want, limit_ - bytes_.size()));
    return {grow(n), n};
}

void OutputBuffer::reserve(std::size_t n) { try_reserve(std::min(n, limit_)); }

bool OutputBuffer::try_reserve(std::size_t n) {
    try {
        bytes_.reserve(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

void OutputBuffer::append(ByteView bytes) {
    if (!bytes.empty()) {
        std::memcpy(grow(bytes.size()), bytes.data(), bytes.size());
    }
}

void OutputBuffer::append_fill(std::size_t n, std::uint8_t value) {
    if (n != 0) {
        std::memset(grow(n), value, n);
    }
}

}  // namespace zuv

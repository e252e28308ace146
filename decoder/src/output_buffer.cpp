#include "zuv/output_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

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

// What the budget can still hand out.
std::size_t room_left(const MemoryBudget& budget) {
    return budget.limit() - std::min(budget.limit(), budget.used());
}

}  // namespace

std::size_t default_memory_limit() {
    // Should the query fail, assume a size every supported desktop has.
    constexpr std::uint64_t fallback = std::uint64_t{8} << 30;
    const std::uint64_t physical = physical_memory();
    const std::uint64_t half = (physical != 0 ? physical : fallback) / 2;
    return static_cast<std::size_t>(std::min<std::uint64_t>(half, SIZE_MAX));
}

OutputBuffer::OutputBuffer(std::size_t memory_limit)
    : budget_(std::make_shared<MemoryBudget>(memory_limit)) {}

OutputBuffer::OutputBuffer(std::shared_ptr<MemoryBudget> budget) : budget_(std::move(budget)) {}

OutputBuffer::OutputBuffer(OutputBuffer&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      budget_(other.budget_),
      charged_(std::exchange(other.charged_, 0)) {}

OutputBuffer& OutputBuffer::operator=(OutputBuffer&& other) noexcept {
    if (this != &other) {
        release();
        bytes_ = std::move(other.bytes_);
        budget_ = other.budget_;
        charged_ = std::exchange(other.charged_, 0);
    }
    return *this;
}

OutputBuffer::~OutputBuffer() { release(); }

void OutputBuffer::release() {
    Bytes().swap(bytes_);
    budget_->give_back(std::exchange(charged_, 0));
}

void OutputBuffer::fail_too_large(std::size_t wanted) const {
    const std::size_t held = budget_->used() - charged_ + wanted;
    throw Error("Restored data would not fit in memory: it would exceed " +
                std::to_string(std::max(held, wanted)) + " bytes, and at most " +
                std::to_string(budget_->limit()) + " bytes can be held");
}

std::uint8_t* OutputBuffer::grow(std::size_t n) {
    const std::size_t old_size = bytes_.size();
    if (n > SIZE_MAX - old_size) {
        fail_too_large(SIZE_MAX);
    }
    const std::size_t new_size = old_size + n;
    if (new_size > bytes_.capacity()) {
        // Doubling keeps appends amortised O(1). Where doubling would pass
        // the budget, take what the budget has left in one step: growing by
        // `n` at a time would copy the whole buffer on every append. When
        // memory is short, settle for exactly what is needed before giving up.
        const std::size_t doubled = std::max<std::size_t>(bytes_.capacity() * 2, 4096);
        const std::size_t most = charged_ + room_left(*budget_);
        if (!try_reserve(std::max(new_size, std::min(doubled, most))) &&
            !try_reserve(new_size)) {
            fail_too_large(new_size);
        }
    }
    bytes_.resize(new_size);
    return bytes_.data() + old_size;
}

std::span<std::uint8_t> OutputBuffer::grow_up_to(std::size_t want) {
    const std::size_t spare = bytes_.capacity() - bytes_.size();
    const std::size_t n = std::max<std::size_t>(1, std::min(want, spare + room_left(*budget_)));
    return {grow(n), n};
}

void OutputBuffer::reserve(std::size_t n) { try_reserve(n); }

void OutputBuffer::trim() {
    // Small slack is cheaper to keep than to copy away.
    if (bytes_.capacity() - bytes_.size() <= bytes_.size() / 8) {
        return;
    }
    try {
        bytes_.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return;  // keeping the slack is harmless
    }
    budget_->give_back(charged_ - bytes_.capacity());
    charged_ = bytes_.capacity();
}

bool OutputBuffer::try_reserve(std::size_t n) {
    if (n <= bytes_.capacity()) {
        return true;
    }
    const std::size_t extra = n - charged_;
    if (!budget_->try_take(extra)) {
        return false;
    }
    try {
        bytes_.reserve(n);
    } catch (const std::exception&) {  // bad_alloc or length_error
        budget_->give_back(extra);
        return false;
    }
    charged_ = n;
    return true;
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

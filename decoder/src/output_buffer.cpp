/*
 * Keeps a growing byte buffer whose capacity is charged to a MemoryBudget that other buffers may
 * share. Appends go through grow(), which gets room from try_reserve(); that takes the extra bytes
 * from the budget before it reallocates. The charge for a buffer must equal its capacity_, so a
 * change of one needs the matching change of the other. Growing can move the block, which ends the
 * pointers and spans handed out before.
 */
#include "zuv/output_buffer.h"

#include <algorithm>
#include <cstdlib>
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

// Returns 0 when the system cannot tell, which makes default_memory_limit() use its fallback.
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
    // The min keeps the unsigned subtraction from wrapping: a limit of 100 with 120 used leaves 0.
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

void OutputBuffer::Free::operator()(std::uint8_t* p) const { std::free(p); }

OutputBuffer::OutputBuffer(std::size_t memory_limit)
    : budget_(std::make_shared<MemoryBudget>(memory_limit)) {}

OutputBuffer::OutputBuffer(std::shared_ptr<MemoryBudget> budget) : budget_(std::move(budget)) {}

// The budget is copied, not moved, because the emptied source still needs one in release() when it
// is destroyed.
OutputBuffer::OutputBuffer(OutputBuffer&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      budget_(other.budget_) {}

OutputBuffer& OutputBuffer::operator=(OutputBuffer&& other) noexcept {
    if (this != &other) {
        // The old capacity must go back to the old budget before budget_ is replaced.
        release();
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        budget_ = other.budget_;
    }
    return *this;
}

OutputBuffer::~OutputBuffer() { release(); }

void OutputBuffer::release() {
    data_.reset();
    size_ = 0;
    budget_->give_back(std::exchange(capacity_, 0));
}

void OutputBuffer::fail_too_large(std::size_t wanted) const {
    // used() already counts this buffer, so its capacity is swapped for the wanted size: 90 used,
    // 30 of them here, and 50 wanted make 110. If that sum wraps, the max below falls back to the
    // wanted size.
    const std::size_t held = budget_->used() - capacity_ + wanted;
    throw MemoryLimitError("Restored data would not fit in memory: it would exceed " +
                std::to_string(std::max(held, wanted)) + " bytes, and at most " +
                std::to_string(budget_->limit()) + " bytes can be held");
}

std::uint8_t* OutputBuffer::grow(std::size_t n) {
    if (n > SIZE_MAX - size_) {
        fail_too_large(SIZE_MAX);
    }
    const std::size_t new_size = size_ + n;
    if (new_size > capacity_) {
        // Doubling keeps appends amortised O(1), capped by what the budget
        // has left; when memory is short, settle for exactly what is needed
        // before giving up.
        const std::size_t doubled = std::max<std::size_t>(capacity_ * 2, 4096);
        // With 8192 bytes full, 100 more wanted and 1000 left in the budget, the first try is for
        // 9192, the second for 8292.
        const std::size_t most = capacity_ + room_left(*budget_);
        if (!try_reserve(std::max(new_size, std::min(doubled, most))) && !try_reserve(new_size)) {
            fail_too_large(new_size);
        }
    }
    std::uint8_t* start = data_.get() + size_;
    size_ = new_size;
    return start;
}

std::span<std::uint8_t> OutputBuffer::grow_up_to(std::size_t want) {
    const std::size_t spare = capacity_ - size_;
    // Spare 10 and room 20 turn a want of 64 into 30. With nothing left it still asks for one
    // byte, so that grow() throws instead of returning an empty span.
    const std::size_t n = std::max<std::size_t>(1, std::min(want, spare + room_left(*budget_)));
    return {grow(n), n};
}

// Only a hint: a refusal is ignored here, and grow() reports a real shortage later.
void OutputBuffer::reserve(std::size_t n) { try_reserve(n); }

bool OutputBuffer::try_reserve(std::size_t n) {
    if (n <= capacity_) {
        return true;
    }
    const std::size_t extra = n - capacity_;
    if (!budget_->try_take(extra)) {
        return false;
    }
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data_.get(), n));
    // A failed realloc leaves the old block valid and owned, so only the charge is undone.
    if (grown == nullptr) {
        budget_->give_back(extra);
        return false;
    }
    // realloc has already dealt with the old block; letting the pointer free it again would be a
    // double free.
    static_cast<void>(data_.release());
    data_.reset(grown);
    capacity_ = n;
    return true;
}

void OutputBuffer::trim() {
    // An empty buffer keeps its block, since realloc to zero bytes may free it and return null.
    if (capacity_ == size_ || size_ == 0) {
        return;
    }
    auto* shrunk = static_cast<std::uint8_t*>(std::realloc(data_.get(), size_));
    if (shrunk == nullptr) {
        return;  // keeping the slack is harmless
    }
    static_cast<void>(data_.release());
    data_.reset(shrunk);
    budget_->give_back(capacity_ - size_);
    capacity_ = size_;
}

void OutputBuffer::append(ByteView bytes) {
    // An empty view may carry a null pointer, which memcpy must not be given.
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

/*
 * Counts the bytes threads take against one limit under a mutex: try_take() answers at once, while
 * wait_take() sleeps until give_back() wakes it.
 */
#include "decoders/memory_limit.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace zuv {

std::string readable_size(std::uint64_t bytes) {
    constexpr std::array<const char*, 4> UNITS = {"bytes", "KiB", "MiB", "GiB"};
    std::size_t unit = 0;
    auto value = static_cast<double>(bytes);
    // Stops at the last unit: 1536 reads "1.5 KiB", and 2 TiB reads "2048.0 GiB".
    while (value >= 1024 && unit + 1 < UNITS.size()) {
        value /= 1024;
        ++unit;
    }
    std::array<char, 32> text{};
    if (unit == 0) {
        std::snprintf(text.data(), text.size(), "%llu bytes",
                      static_cast<unsigned long long>(bytes));
    } else {
        std::snprintf(text.data(), text.size(), "%.1f %s", value, UNITS[unit]);
    }
    return text.data();
}

void MemoryLimit::set_aside(std::uint64_t n) {
    const std::lock_guard lock(mutex_);
    limit_ -= std::min(n, limit_);
}

void MemoryLimit::put_back(std::uint64_t n) {
    const std::lock_guard lock(mutex_);
    limit_ += n;
}

bool MemoryLimit::try_take(std::uint64_t n) {
    const std::lock_guard lock(mutex_);
    // The subtraction cannot wrap while `used_` stays within `limit_`, which needs set_aside() to
    // run before memory is taken.
    if (waiting_ != 0 || n > limit_ - used_) {
        return false;
    }
    used_ += n;
    return true;
}

bool MemoryLimit::wait_take(std::uint64_t n) {
    if (n > limit_) {
        return false;
    }
    std::unique_lock lock(mutex_);
    // Raised before the wait releases the mutex, so try_take() fails from then on and freed bytes
    // gather for the waiter.
    ++waiting_;
    freed_.wait(lock, [&] { return n <= limit_ - used_; });
    --waiting_;
    used_ += n;
    return true;
}

void MemoryLimit::give_back(std::uint64_t n) {
    {
        const std::lock_guard lock(mutex_);
        used_ -= std::min(n, used_);
    }
    freed_.notify_all();
}

}  // namespace zuv

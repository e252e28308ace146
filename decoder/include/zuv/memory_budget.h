// One memory limit shared by every buffer of a run, whichever thread fills it.
#pragma once

#include <atomic>
#include <cstddef>

namespace zuv {

class MemoryBudget {
  public:
    explicit MemoryBudget(std::size_t limit) : limit_(limit) {}

    [[nodiscard]] std::size_t limit() const { return limit_; }
    [[nodiscard]] std::size_t used() const { return used_.load(std::memory_order_relaxed); }

    // Takes `n` bytes if they fit under the limit.
    bool try_take(std::size_t n) {
        std::size_t old = used_.load(std::memory_order_relaxed);
        do {
            if (n > limit_ - old) {
                return false;
            }
        } while (!used_.compare_exchange_weak(old, old + n, std::memory_order_relaxed));
        return true;
    }

    void give_back(std::size_t n) { used_.fetch_sub(n, std::memory_order_relaxed); }

  private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

}  // namespace zuv

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "run/machine_memory.h"
#include "run/thread_room.h"

namespace zuv {
namespace {

// What the C library reserves for a thread's own allocations (an arena of
// HEAP_MAX_SIZE on 64-bit glibc), whether or not the thread gets one.
constexpr std::uint64_t ARENA = std::uint64_t{64} << 20;
// A thread's stack when RLIMIT_STACK sets none.
constexpr std::uint64_t DEFAULT_STACK = std::uint64_t{8} << 20;

std::uint64_t thread_stack() {
    rlimit stack{};
    return ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
               ? std::uint64_t{stack.rlim_cur}
               : DEFAULT_STACK;
}

}  // namespace

unsigned workers_with_room(unsigned wanted, std::size_t window, std::size_t slots_each) {
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    const std::uint64_t budget = space.rlim_cur / 2;  // the run's own
    const std::uint64_t left = address_space_left();
    const std::uint64_t room = left > budget ? left - budget : 0;
    const std::uint64_t each = ARENA + thread_stack() + std::uint64_t{slots_each} * window;
    return static_cast<unsigned>(std::min<std::uint64_t>(wanted, room / each));
}

}  // namespace zuv

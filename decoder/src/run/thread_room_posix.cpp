#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "run/thread_room.h"

namespace zuv {
namespace {

// What the C library reserves for a thread's own allocations (an arena of
// HEAP_MAX_SIZE on 64-bit glibc), whether or not the thread gets one.
constexpr std::uint64_t ARENA = std::uint64_t{64} << 20;
// A thread's stack when RLIMIT_STACK sets none.
constexpr std::uint64_t DEFAULT_STACK = std::uint64_t{8} << 20;

// The process's address space now; 0 when /proc does not say.
std::uint64_t address_space_used() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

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
    const std::uint64_t limit = space.rlim_cur;
    const std::uint64_t taken = limit / 2 + address_space_used();
    const std::uint64_t room = limit > taken ? limit - taken : 0;
    const std::uint64_t each = ARENA + thread_stack() + std::uint64_t{slots_each} * window;
    return static_cast<unsigned>(std::min<std::uint64_t>(wanted, room / each));
}

}  // namespace zuv

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "run/cgroup_limits.h"
#include "run/machine_memory.h"

namespace zuv {
namespace {

std::uint64_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    return pages > 0 && page_size > 0
               ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
               : 0;
}

}  // namespace

// The address space the process holds (its libraries, stacks and heap)
// counts against the limit too.
std::uint64_t address_space_left() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return UINT64_MAX;
    }
    std::uint64_t pages = 0;  // the first figure: the whole size, in pages
    std::ifstream("/proc/self/statm") >> pages;
    const long page_size = sysconf(_SC_PAGESIZE);
    const std::uint64_t mapped = pages * static_cast<std::uint64_t>(std::max(page_size, 0L));
    // At least a byte: 0 would read as "unknown".
    return limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 1;
}

std::uint64_t machine_memory() {
    std::uint64_t memory = physical_memory();
    if (memory == 0) {
        memory = UINT64_MAX;
    }
    memory = std::min(memory, cgroup_memory_limit("/").value_or(UINT64_MAX));
    memory = std::min(memory, address_space_left());
    return memory != UINT64_MAX ? memory : 0;
}

}  // namespace zuv

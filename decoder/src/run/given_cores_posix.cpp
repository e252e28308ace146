#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "run/cgroup_limits.h"
#include "run/given_cores.h"

namespace zuv {
namespace {

struct FreeCpuSet {
    void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};

// The processors of the affinity mask; 0 when it cannot be read.
unsigned affinity_cores() {
    // The mask's size follows the kernel's, which may exceed CPU_SETSIZE:
    // doubled until the call takes it.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
        const std::unique_ptr<cpu_set_t, FreeCpuSet> mask(CPU_ALLOC(cpus));
        if (!mask) {
            return 0;
        }
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        if (sched_getaffinity(0, size, mask.get()) == 0) {
            return static_cast<unsigned>(CPU_COUNT_S(size, mask.get()));
        }
        if (errno != EINVAL) {
            return 0;
        }
    }
    return 0;
}

}  // namespace

unsigned given_cores() {
    unsigned cores = affinity_cores();
    if (cores == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        cores = online > 0 ? static_cast<unsigned>(online) : 1;
    }
    if (const std::optional<unsigned> quota = cgroup_cpu_limit("/")) {
        cores = std::min(cores, *quota);
    }
    return std::max(cores, 1U);
}

}  // namespace zuv

#include "run/machine_memory.h"

namespace zuv {

std::uint64_t default_memory_limit() {
    // Should the query fail, assume a size every supported desktop has.
    constexpr std::uint64_t FALLBACK = std::uint64_t{8} << 30;
    const std::uint64_t machine = machine_memory();
    return (machine != 0 ? machine : FALLBACK) / 2;
}

}  // namespace zuv

#include "run/physical_memory.h"

namespace zuv {

std::uint64_t default_memory_limit() {
    // Should the query fail, assume a size every supported desktop has.
    constexpr std::uint64_t FALLBACK = std::uint64_t{8} << 30;
    const std::uint64_t physical = physical_memory();
    return (physical != 0 ? physical : FALLBACK) / 2;
}

}  // namespace zuv

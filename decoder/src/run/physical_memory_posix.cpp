/*
 * Multiplies page count by page size in 64 bits; sysconf's -1 on failure makes the result 0.
 */
#include <unistd.h>

#include "run/physical_memory.h"

namespace zuv {

std::uint64_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    return pages > 0 && page_size > 0
               ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
               : 0;
}

}  // namespace zuv

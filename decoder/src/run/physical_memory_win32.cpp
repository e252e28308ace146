/*
 * Asks Windows for the total physical memory; a failed query gives 0.
 */
#include <windows.h>

#include "run/physical_memory.h"

namespace zuv {

std::uint64_t physical_memory() {
    MEMORYSTATUSEX status{};
    // The call fails unless this is set first.
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) != 0 ? status.ullTotalPhys : 0;
}

}  // namespace zuv

// The machine's physical memory, from the platform (one source file each),
// and the share of it a run may take.
#pragma once

#include <cstdint>

namespace zuv {

// In bytes; 0 when the platform does not say.
std::uint64_t physical_memory();

// The memory limit of a run: half of the machine's physical memory.
std::uint64_t default_memory_limit();

}  // namespace zuv

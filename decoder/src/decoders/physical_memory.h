// The machine's physical memory, from the platform (one source file each).
#pragma once

#include <cstdint>

namespace zuv {

// In bytes; 0 when the platform does not say.
std::uint64_t physical_memory();

}  // namespace zuv

/*
 * Halves the platform's memory figure, or MEMORY_IF_UNKNOWN when that is 0.
 */
#include "run/machine_memory.h"

#include "decoder_limits.h"

namespace zuv {

std::uint64_t default_memory_limit() {
    const std::uint64_t machine = machine_memory();
    return (machine != 0 ? machine : MEMORY_IF_UNKNOWN) / 2;
}

}  // namespace zuv

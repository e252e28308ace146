// The window the archive's chunks need, read off its first record headers
// before the slots are planned: a payload larger than a batch takes in is
// left to the committing thread alone, so a run whose chunks are large
// gets windows that hold them, and fewer threads, rather than many threads
// and one doing all the work.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/input_file.h"

namespace zuv {

// The least window whose batches take in every payload among the first
// records from `offset` on; 0 when there are none.
std::size_t window_for_payloads(const InputFile& archive, std::uint64_t offset);

}  // namespace zuv

#pragma once

#include <cstddef>

#include "bytes.h"

namespace zuv::bench {

// At least `size` bytes of real x86-64 machine code: the shared libraries
// this program itself links (Qt, OpenSSL, the C++ runtime, ...), joined in a
// fixed order and cut to `size`.
Bytes real_code_bytes(std::size_t size);

}  // namespace zuv::bench

/*
 * Builds a file name around a 64-bit random tag.
 */
#include <cstdint>
#include <random>

#include "files/output_file.h"

namespace zuv {

std::string temporary_name() {
    std::random_device random;
    const std::uint64_t tag = (std::uint64_t{random()} << 32) | random();
    std::string name = ".zuv-restore-";
    constexpr const char* HEX = "0123456789abcdef";
    // Shifts 60 down to 0 give exactly 16 digits, highest first, leading zeros kept.
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += HEX[(tag >> shift) & 0xF];
    }
    return name + ".tmp";
}

}  // namespace zuv

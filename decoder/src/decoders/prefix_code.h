// The pattern-1 prefix code. Codes follow one another with no alignment,
// fields are read most significant bit first:
//
//   0    + 16-bit count  count bytes of 0x00
//   10   + 16-bit count  count bytes of 0x00 (same as prefix 0)
//   110                  FF FF
//   1110 + 5-bit index   LIT_TABLE[index]
//   1111 + 8-bit value   value
//
// Bits past the end of the payload read as 0, and the end is only noticed
// before the first bit of a code: a code cut short is completed with zeros
// and its output kept. So every payload decodes; there is no failure.
#pragma once

#include <array>
#include <cstdint>

namespace zuv {

inline constexpr std::array<std::uint8_t, 32> LIT_TABLE = {
    0x00, 0x48, 0xCC, 0xFF, 0x8B, 0x01, 0x0F, 0x20, 0x24, 0x74, 0x89, 0x65, 0x72, 0x41, 0x02, 0x83,
    0xE8, 0x44, 0xC0, 0x4C, 0x85, 0x03, 0x61, 0x08, 0x8D, 0x6E, 0x73, 0x69, 0x84, 0x6F, 0x49, 0x04,
};

inline constexpr unsigned ZERO_RUN_COUNT_BITS = 16;
inline constexpr unsigned LIT_INDEX_BITS = 5;
inline constexpr unsigned BYTE_VALUE_BITS = 8;

}  // namespace zuv

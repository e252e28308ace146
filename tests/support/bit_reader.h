// Reads a byte string as a stream of bits, most significant bit of each byte
// first. Past the last bit it delivers 0 bits for ever without moving, so a
// reader of a truncated stream simply sees zeros. The counters are 64-bit
// because a payload of 4 GiB holds 2^35 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes.h"

namespace zuv {

class BitReader {
  public:
    explicit BitReader(ByteView bytes) : data(bytes), total_bits(std::uint64_t{bytes.size()} * 8) {}

    // The next bit, or 0 once every bit has been delivered.
    unsigned read_bit() {
        if (bits_read >= total_bits) {
            return 0;
        }
        const unsigned bit = (data[static_cast<std::size_t>(byte_pos)] >> (7 - bit_pos)) & 1U;
        ++bits_read;
        if (++bit_pos == 8) {
            bit_pos = 0;
            ++byte_pos;
        }
        return bit;
    }

    // `count` bits (at most 32), the first read being the most significant.
    std::uint32_t read_bits(unsigned count) {
        std::uint32_t value = 0;
        for (; count != 0; --count) {
            value = (value << 1) | read_bit();
        }
        return value;
    }

    [[nodiscard]] bool eof() const { return bits_read >= total_bits; }

    ByteView data;
    std::uint64_t byte_pos = 0;
    unsigned bit_pos = 0;  // 0 is the most significant bit of the byte
    std::uint64_t total_bits;
    std::uint64_t bits_read = 0;
};

}  // namespace zuv

// The chunk decoders and the table that picks one by pattern identifier.
#pragma once

#include <array>
#include <cstddef>

#include "zuv/zuv.h"

namespace zuv {

// Stored bytes: the chunk is the payload.
void decode_pattern0_raw(ByteView comp, OutputBuffer& out);
void decode_pattern5_literal(ByteView comp, OutputBuffer& out);
// Prefix bit code: zero runs, FF FF pairs, table bytes and plain bytes.
void decode_pattern1_zuv(ByteView comp, OutputBuffer& out);
// Run-length codes for 0x00 and 0xFF bytes.
void decode_pattern2_zero_rle(ByteView comp, OutputBuffer& out);
void decode_pattern6_ff_rle(ByteView comp, OutputBuffer& out);
// One zlib stream; bytes after its end are ignored.
void decode_pattern3_zlib(ByteView comp, OutputBuffer& out);
void decode_pattern7_zero_plus_zlib(ByteView comp, OutputBuffer& out);
// One or more .xz or legacy .lzma streams back to back.
void decode_pattern4_lzma(ByteView comp, OutputBuffer& out);

inline constexpr std::size_t PATTERN_COUNT = 256;

// Indexed by pattern identifier; nullptr where no decoder exists.
inline constexpr std::array<ChunkDecoder, PATTERN_COUNT> PATTERN_DECODERS = [] {
    std::array<ChunkDecoder, PATTERN_COUNT> table{};
    table[0] = decode_pattern0_raw;
    table[1] = decode_pattern1_zuv;
    table[2] = decode_pattern2_zero_rle;
    table[3] = decode_pattern3_zlib;
    table[4] = decode_pattern4_lzma;
    table[5] = decode_pattern5_literal;
    table[6] = decode_pattern6_ff_rle;
    table[7] = decode_pattern7_zero_plus_zlib;
    return table;
}();

}  // namespace zuv

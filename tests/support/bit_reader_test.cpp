/*
 * Checks BitReader against two known bytes: first bit by bit with its position, then in fields
 * that cross a byte boundary, and last beyond the end of the data. The counters are compared as
 * well as the values, because a reader that has run out must return zeros and stay where it is.
 */
#include "bit_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace zuv {
namespace {

constexpr std::array<std::uint8_t, 2> TWO_BYTES = {0xA5, 0x3C};  // 1010 0101 0011 1100

TEST(BitReaderTest, DeliversBitsMostSignificantFirstAndTracksPosition) {
    BitReader reader(TWO_BYTES);
    EXPECT_EQ(reader.total_bits, 16U);
    const std::array<unsigned, 16> expected = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0};
    // The position is checked before each read, so it describes the bit about to come: at i = 10
    // that is bit 2 of byte 1.
    for (unsigned i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(reader.eof());
        EXPECT_EQ(reader.byte_pos, i / 8);
        EXPECT_EQ(reader.bit_pos, i % 8);
        EXPECT_EQ(reader.bits_read, i);
        EXPECT_EQ(reader.read_bit(), expected[i]);
    }
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(reader.byte_pos, TWO_BYTES.size());
    EXPECT_EQ(reader.bit_pos, 0U);
}

TEST(BitReaderTest, ReadBitsSpansBytesAndZeroFillsPastTheEnd) {
    BitReader reader(TWO_BYTES);
    EXPECT_EQ(reader.read_bits(0), 0U);
    EXPECT_EQ(reader.bits_read, 0U);
    EXPECT_EQ(reader.read_bits(3), 0b101U);
    // Takes the last five bits of 0xA5 (00101) and the first three of 0x3C (001).
    EXPECT_EQ(reader.read_bits(8), 0b00101001U);
    // Five bits remain; the other three of this field lie past the end.
    EXPECT_EQ(reader.read_bits(8), 0b11100000U);
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(reader.bits_read, 16U);
}

TEST(BitReaderTest, PastTheEndReadsZeroWithoutMoving) {
    // The empty view is at its end from the start, and read_bits(0) leaves it there.
    for (const ByteView data : {ByteView{}, ByteView(TWO_BYTES)}) {
        BitReader reader(data);
        reader.read_bits(static_cast<unsigned>(data.size() * 8));
        ASSERT_TRUE(reader.eof());
        EXPECT_EQ(reader.read_bit(), 0U);
        EXPECT_EQ(reader.read_bits(16), 0U);
        EXPECT_EQ(reader.byte_pos, data.size());
        EXPECT_EQ(reader.bit_pos, 0U);
        EXPECT_EQ(reader.bits_read, reader.total_bits);
    }
}

}  // namespace
}  // namespace zuv

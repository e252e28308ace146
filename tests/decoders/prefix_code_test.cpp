// Hand-worked pattern-1 payloads, each aimed at one way of reading the code
// wrongly, checked against the fast decoder and the bit-by-bit reference.
#include <gtest/gtest.h>

#include <vector>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "prefix_code_reference.h"
#include "zuv_encoder.h"

namespace zuv::test {
namespace {

Bytes zeros(std::size_t n) { return Bytes(n, 0x00); }

struct WorkedExample {
    const char* what;
    Bytes payload;
    Bytes decoded;
};

// The rows follow these codes: 0 or 10, then a 16-bit count of zeros; 110 for FF FF; 1110, then a
// 5-bit table index; 1111, then a whole byte. Bits past the end read as 0. So C0 C0 is 110, then 0
// with count 0000110000000000 = 3072, and EF F0 is 1110 with index 31, then 1110 with only three
// index bits left.
std::vector<WorkedExample> worked_examples() {
    return {
        {"empty payload", {}, {}},
        {"padding zeros are an empty run", {0x00}, {}},
        {"110 is FF FF, the padding adds nothing", {0xC0}, {0xFF, 0xFF}},
        {"table index cut by the end reads 0", {0xE0}, {0x00}},
        {"table index across bytes", {0xE8, 0x80}, {0x44}},
        {"last table entry, then a cut table code", {0xEF, 0xF0}, {0x04, 0x00}},
        {"byte value half past the end", {0xFF}, {0xF0}},
        {"byte value wholly past the end", {0xFF, 0xFF}, {0xFF, 0x00}},
        {"count whose low nine bits lie past the end", {0x01}, zeros(512)},
        {"zero bits behind a code start a run", {0xC0, 0xC0}, concat({{0xFF, 0xFF}, zeros(3072)})},
        {"prefix 0 count", {0x00, 0x02, 0x00}, zeros(4)},
        {"prefix 10 count starts one bit later", {0x80, 0x02, 0x00}, zeros(8)},
        {"largest count", {0x7F, 0xFF, 0x80}, zeros(65535)},
    };
}

TEST(PrefixCodeTest, WorkedExamples) {
    for (const WorkedExample& example : worked_examples()) {
        SCOPED_TRACE(example.what);
        // Each decoder is held to the hand-worked bytes, not just to the other, so a misreading
        // shared by both still fails.
        EXPECT_EQ(decode_to_bytes(decode_pattern1_zuv, example.payload), example.decoded);
        EXPECT_EQ(decode_to_bytes(decode_pattern1_reference, example.payload), example.decoded);
    }
}

}  // namespace
}  // namespace zuv::test

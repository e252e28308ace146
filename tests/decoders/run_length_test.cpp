// Hand-worked pattern-2 and pattern-6 payloads: pairs, count 0, lone markers
// at the end, counts that look like markers, and the other pattern's marker.
#include <gtest/gtest.h>

#include <vector>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "zuv_encoder.h"

namespace zuv::test {
namespace {

struct WorkedExample {
    const char* what;
    ChunkDecoder decoder;
    Bytes payload;
    Bytes decoded;
};

std::vector<WorkedExample> worked_examples() {
    const ChunkDecoder zero = decode_pattern2_zero_rle;
    const ChunkDecoder ff = decode_pattern6_ff_rle;
    return {
        {"empty, pattern 2", zero, {}, {}},
        {"empty, pattern 6", ff, {}, {}},
        {"one pair", zero, {0x00, 0x05}, Bytes(5, 0x00)},
        {"count 0 stands for nothing", zero, {0x00, 0x00}, {}},
        {"pair between literals", zero, {0x41, 0x00, 0x03, 0x42}, {0x41, 0x00, 0x00, 0x00, 0x42}},
        {"lone marker at the end", zero, {0x41, 0x00}, {0x41, 0x00}},
        {"only a lone marker", zero, {0x00}, {0x00}},
        {"count 0, then a pair", zero, {0x00, 0x00, 0x00, 0x03}, Bytes(3, 0x00)},
        {"count 0, then a lone marker", zero, {0x00, 0x00, 0x00}, {0x00}},
        {"two pairs", zero, {0x00, 0xFF, 0x00, 0x2D}, Bytes(300, 0x00)},
        {"FF passes through pattern 2", zero, {0xFF, 0x03}, {0xFF, 0x03}},
        {"pattern 6 pair", ff, {0xFF, 0x02}, {0xFF, 0xFF}},
        {"pattern 6 count 0", ff, {0xFF, 0x00}, {}},
        {"pattern 6 lone marker", ff, {0x41, 0xFF}, {0x41, 0xFF}},
        {"a count of FF is no marker", ff, {0xFF, 0xFF}, Bytes(255, 0xFF)},
        {"full pair, then a lone marker", ff, {0xFF, 0xFF, 0xFF}, Bytes(256, 0xFF)},
        {"00 passes through pattern 6", ff, {0x00, 0x03}, {0x00, 0x03}},
    };
}

TEST(RunLengthTest, WorkedExamples) {
    for (const WorkedExample& example : worked_examples()) {
        SCOPED_TRACE(example.what);
        EXPECT_EQ(decode_to_bytes(example.decoder, example.payload), example.decoded);
    }
}

// Literals and runs on either side of the lengths the decoder copies in
// fixed-size pieces, with the marker at every offset within a word, and the
// payload ending right after, so no piece may be read past its end.
TEST(RunLengthTest, LiteralAndRunLengthsAroundTheFixedCopies) {
    for (std::size_t literal = 0; literal <= 40; ++literal) {
        for (const int count : {1, 7, 31, 32, 33, 64, 255}) {
            const auto run = static_cast<std::uint8_t>(count);
            SCOPED_TRACE(testing::Message() << literal << " literal bytes, run of " << int{run});
            Bytes payload;
            Bytes expected;
            for (std::size_t i = 0; i < literal; ++i) {
                payload.push_back(static_cast<std::uint8_t>(0x41 + i));
            }
            expected = payload;
            payload.insert(payload.end(), {0x00, run, 0x7A});
            expected.insert(expected.end(), run, 0x00);
            expected.push_back(0x7A);
            EXPECT_EQ(decode_to_bytes(decode_pattern2_zero_rle, payload), expected);
        }
    }
}

}  // namespace
}  // namespace zuv::test

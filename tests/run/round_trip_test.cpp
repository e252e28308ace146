// The test-side encoders of patterns 1, 2 and 6 against the library's
// decoders, on code-like data and on the inputs where run boundaries and
// lone markers fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "prefix_code_reference.h"
#include "run/machine_memory.h"
#include "zuv_encoder.h"

namespace zuv::test {
namespace {

constexpr std::array<std::uint8_t, 3> PATTERNS = {1, 2, 6};
constexpr std::array<std::uint8_t, 2> MARKERS = {0x00, 0xFF};

struct Plain {
    std::string what;
    Bytes bytes;
};

std::vector<Plain> plain_inputs() {
    std::vector<Plain> inputs = {
        {"empty", {}},
        {"code-like", code_like_bytes(std::size_t{1} << 20, 5)},
        {"lone markers at the end", concat({bytes_of("ABC"), {0x00, 0x41, 0xFF}})},
        {"lone 00 last", {0x41, 0x00}},
        {"lone FF last", {0x41, 0xFF}},
        {"single 00", {0x00}},
        {"single FF", {0xFF}},
        {"odd FF run", Bytes(7, 0xFF)},
        {"zeros past one count", Bytes(70000, 0x00)},
    };
    for (const std::uint8_t value : MARKERS) {
        for (const std::size_t run : {255, 256, 300, 65535, 65536}) {
            inputs.push_back({std::to_string(run) + " x " + std::to_string(value),
                              concat({{0x41}, Bytes(run, value), {0x42}})});
            inputs.push_back(
                {std::to_string(run) + " x " + std::to_string(value) + " last", Bytes(run, value)});
        }
    }
    return inputs;
}

TEST(RoundTripTest, EncodedPayloadsDecodeToThePlainBytes) {
    for (const Plain& plain : plain_inputs()) {
        SCOPED_TRACE(plain.what);
        for (const std::uint8_t pattern : PATTERNS) {
            SCOPED_TRACE(pattern);
            const Bytes payload = encode_payload(pattern, plain.bytes);
            EXPECT_EQ(decode_to_bytes(PATTERN_DECODERS[pattern].decode, payload), plain.bytes);
        }
        EXPECT_EQ(decode_to_bytes(decode_pattern1_reference, prefix_code_compress(plain.bytes)),
                  plain.bytes);
    }
}

// Decoders write ahead of themselves; what earlier chunks left must survive,
// and a chunk that exactly fills the window must still fit, even when its
// payload ends in runs of length 0. (For pattern 1 there are enough
// of them that the last literals are written by the fast path, whose stores
// a sanitizer build then checks against the buffer's end.)
TEST(RoundTripTest, AppendsBehindEarlierBytesUpToTheExactWindow) {
    struct Case {
        std::uint8_t pattern;
        Bytes empty_runs;
    };
    const std::vector<Case> cases = {{1, Bytes(16, 0x00)}, {2, {0x00, 0x00}}, {6, {0xFF, 0x00}}};
    const Bytes earlier = bytes_of("earlier chunks");
    const Bytes plain = concat({code_like_bytes(300000, 9), bytes_of("AB")});
    const Bytes expected = concat({earlier, plain});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const Bytes payload = concat({encode_payload(c.pattern, plain), c.empty_runs});
        MemoryLimit memory(default_memory_limit());
        DecoderContext ctx(memory, true);
        DecodeBuffer exact(expected.size());
        exact.append(earlier);
        PATTERN_DECODERS[c.pattern].decode(payload, exact, ctx);
        EXPECT_EQ(Bytes(exact.view().begin(), exact.view().end()), expected);

        DecodeBuffer one_short(expected.size() - 1);
        one_short.append(earlier);
        EXPECT_THROW(PATTERN_DECODERS[c.pattern].decode(payload, one_short, ctx), DeferToCommitter);
    }
}

// A chunk larger than its window goes out a window at a time; the pieces
// join to exactly the chunk, wherever the window boundaries fall.
TEST(RoundTripTest, StreamingThroughSmallWindowsGivesTheSameBytes) {
    const Bytes plain = concat({code_like_bytes(200000, 4), Bytes(70000, 0x00), Bytes(9000, 0xFF),
                                code_like_bytes(5000, 5)});
    for (const std::uint8_t pattern : PATTERNS) {
        SCOPED_TRACE(pattern);
        const Bytes payload = encode_payload(pattern, plain);
        for (const std::size_t window : {std::size_t{1}, std::size_t{4096}, std::size_t{65539}}) {
            SCOPED_TRACE(window);
            EXPECT_EQ(decode_streaming(PATTERN_DECODERS[pattern].decode, payload, window), plain);
        }
    }
}

// A payload too large to hold is decoded as it is read, a piece at a time:
// pieces that end anywhere, between a marker and its count or inside a code,
// give the same bytes.
TEST(RoundTripTest, APayloadInPiecesGivesTheSameBytes) {
    for (const Plain& plain : plain_inputs()) {
        SCOPED_TRACE(plain.what);
        for (const std::uint8_t pattern : PATTERNS) {
            SCOPED_TRACE(pattern);
            const Bytes payload = encode_payload(pattern, plain.bytes);
            for (const std::size_t piece : {1, 2, 5, 4096}) {
                MemoryLimit memory(default_memory_limit());
                DecoderContext ctx(memory, true);
                DecodeBuffer out(UNBOUNDED_WINDOW);
                PiecesOf pieces(payload, piece);
                PATTERN_DECODERS[pattern].decode_pieces(pieces, out, ctx);
                EXPECT_TRUE(std::ranges::equal(out.view(), plain.bytes)) << piece << "-byte pieces";
            }
        }
    }
}

}  // namespace
}  // namespace zuv::test

// Inputs that fuzzing found to break a decoder, reduced to a few bytes. Each
// test fails on the code as it was before the fix.
#include <gtest/gtest.h>

#include <string>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "prefix_code_reference.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

std::string decode_error(ChunkDecoder decoder, ByteView payload, std::uint64_t memory_limit) {
    try {
        test::decode_to_bytes(decoder, payload, memory_limit);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(FuzzFindings, AnLzmaHeaderClaimingAFourGibibyteDictionaryIsRefusedUpFront) {
    // A legacy .lzma header: properties, a dictionary of 2^32 - 1 bytes, an
    // unknown size, then the start of the data. liblzma allocated the whole
    // dictionary before reading any data; now the memory limit refuses it.
    const Bytes header = {0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x3A, 0x29, 0xCA, 0x1D};
    const std::string error = decode_error(decode_pattern4_lzma, header, 16 * MiB);
    EXPECT_TRUE(error.starts_with("Not enough memory to decode the LZMA stream")) << error;
    EXPECT_NE(error.find("4.0 GiB"), std::string::npos) << error;
}

TEST(FuzzFindings, AFailedZlibStreamLeavesNothingForTheNextChunk) {
    // The zlib state kept per thread once carried the unread input of a
    // failed stream into the next chunk, which then read freed memory.
    const Bytes plain(MiB, 0x00);  // too large for the one-shot buffer: streamed
    Bytes broken = test::zlib_compress(test::code_like_bytes(100000, 31), 0);
    broken[2] = 0x07;  // a final block of the reserved type 3
    // Decoded from a copy that is freed right after.
    EXPECT_NE(decode_error(decode_pattern3_zlib, Bytes(broken), 16 * MiB), "");
    EXPECT_EQ(test::decode_to_bytes(decode_pattern3_zlib, test::zlib_compress(plain)), plain);
}

TEST(FuzzFindings, APatternOneZeroRunOfNothingWritesNothing) {
    // A run of count 0 before any output exists once passed a null pointer to
    // memset (undefined behaviour, reported by UBSan in the asan build).
    Bytes zeros_then_f(40, 0x00);
    zeros_then_f.push_back(0x66);
    for (const Bytes& payload : {Bytes{0x00}, zeros_then_f}) {
        EXPECT_EQ(test::decode_to_bytes(decode_pattern1_zuv, payload),
                  test::decode_to_bytes(decode_pattern1_reference, payload))
            << payload.size();
    }
}

}  // namespace
}  // namespace zuv

// Pattern 4: LZMA streams decoded in passes, .xz and legacy .lzma alike.
#include <gtest/gtest.h>
#include <lzma.h>

#include <string>
#include <vector>

#include "zuv/pattern_decoders.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::bytes_of;
using test::concat;
using test::lzma_alone_compress;
using test::xz_compress;

// Outcome of one decode. An empty `error` means it succeeded; after a failure `output` stays
// empty.
struct Result {
    Bytes output;
    std::string error;
};

Result decode(const Bytes& payload) {
    Result r;
    try {
        OutputBuffer out;
        // Throws before the copy below, so bytes decoded ahead of a failure never reach
        // `r.output`.
        decode_pattern4_lzma(payload, out);
        r.output.assign(out.view().begin(), out.view().end());
    } catch (const Error& e) {
        r.error = e.what();
    }
    return r;
}

const Bytes ONE = test::code_like_bytes(200000, 11);
const Bytes TWO = bytes_of("the second stream");

// Works on its own copy and keeps the length, so a failure comes from the content and not from
// truncation. The stream must not be empty, as the middle byte is indexed unchecked.
Bytes corrupt_middle(Bytes stream) {
    stream[stream.size() / 2] ^= 0x55;
    return stream;
}

TEST(Lzma, DecodesEveryContainerAndCheck) {
    for (const std::uint32_t check :
         {LZMA_CHECK_NONE, LZMA_CHECK_CRC32, LZMA_CHECK_CRC64, LZMA_CHECK_SHA256}) {
        EXPECT_EQ(decode(xz_compress(ONE, check)).output, ONE) << check;
    }
    EXPECT_EQ(decode(lzma_alone_compress(ONE)).output, ONE);
    EXPECT_EQ(decode(xz_compress({})).output, Bytes{});
}

TEST(Lzma, JoinsStreamsBackToBack) {
    // The container is recognised anew on each pass, so a legacy stream may be followed by an .xz
    // one.
    EXPECT_EQ(decode(concat({lzma_alone_compress(ONE), xz_compress(TWO)})).output,
              concat({ONE, TWO}));
    EXPECT_EQ(decode(concat({xz_compress(ONE), xz_compress(TWO), xz_compress(ONE)})).output,
              concat({ONE, TWO, ONE}));
}

TEST(Lzma, ALaterPassThatIsNoStreamIsDroppedWithWhatFollows) {
    const Bytes first = xz_compress(TWO);
    // 0xFF can start neither container, so the pass stops at once.
    EXPECT_EQ(decode(concat({first, {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}})).output,
              TWO);
    // A corrupt second stream loses its own output, not the first stream's.
    const Result r = decode(concat({first, corrupt_middle(xz_compress(ONE)), xz_compress(TWO)}));
    EXPECT_EQ(r.error, "");
    // The intact third stream is dropped too; had decoding resumed after the corrupt one, TWO
    // would appear twice.
    EXPECT_EQ(r.output, TWO);
}

TEST(Lzma, FailsOnTheFirstPassAndOnAnyTruncation) {
    const Bytes stream = xz_compress(ONE);
    const Bytes legacy = lzma_alone_compress(ONE);
    struct Case {
        const char* name;
        Bytes payload;
        std::string error;
    };
    // Corruption is an error only in the first stream, but truncation is one in a later stream
    // too, and then the first stream's output is lost as well. Cutting 1 or 9 bytes from an .xz
    // stream stays within its 12-byte footer, so a stream whose data is complete still counts as
    // truncated.
    const std::vector<Case> cases = {
        {"empty", {}, "LZMA stream is empty"},
        {"no container",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "LZMA data is in no known format"},
        {"corrupt first", corrupt_middle(stream), "LZMA data is corrupt"},
        {"truncated first", Bytes(stream.begin(), stream.end() - 1), "LZMA stream is truncated"},
        {"truncated legacy", Bytes(legacy.begin(), legacy.end() - 100), "LZMA stream is truncated"},
        {"truncated second", concat({xz_compress(TWO), Bytes(stream.begin(), stream.end() - 9)}),
         "LZMA stream is truncated"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.payload).error, c.error) << c.name;
    }
}

}  // namespace
}  // namespace zuv

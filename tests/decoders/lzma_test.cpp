// Pattern 4: LZMA streams decoded one after another, .xz and legacy .lzma
// alike, with every dictionary charged to the run's memory limit.
#include <gtest/gtest.h>
#include <lzma.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "run/machine_memory.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::bytes_of;
using test::concat;
using test::lzma_alone_compress;
using test::xz_compress;

struct Result {
    Bytes output;
    std::string error;
};

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// Held whole, or streamed through a window far smaller than the streams.
Result decode(const Bytes& payload, std::uint64_t memory_limit = default_memory_limit(),
              bool streamed = false) {
    Result r;
    try {
        r.output = streamed
                       ? test::decode_streaming(decode_pattern4_lzma, payload, 4096, memory_limit)
                       : test::decode_to_bytes(decode_pattern4_lzma, payload, memory_limit);
    } catch (const Error& e) {
        r.error = e.what();
    }
    return r;
}

const Bytes ONE = test::code_like_bytes(200000, 11);
const Bytes TWO = bytes_of("the second stream");

Bytes corrupt_middle(Bytes stream) {
    stream[stream.size() / 2] ^= 0x55;
    return stream;
}

// The start of a legacy .lzma stream that declares a 4 GiB dictionary and an
// unknown size, then a little data.
const Bytes HUGE_DICTIONARY = {0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

TEST(Lzma, DecodesEveryContainerAndCheck) {
    for (const std::uint32_t check :
         {LZMA_CHECK_NONE, LZMA_CHECK_CRC32, LZMA_CHECK_CRC64, LZMA_CHECK_SHA256}) {
        EXPECT_EQ(decode(xz_compress(ONE, check)).output, ONE) << check;
    }
    EXPECT_EQ(decode(lzma_alone_compress(ONE)).output, ONE);
    EXPECT_EQ(decode(xz_compress({})).output, Bytes{});
}

TEST(Lzma, JoinsStreamsBackToBack) {
    for (const bool streamed : {false, true}) {
        EXPECT_EQ(decode(concat({lzma_alone_compress(ONE), xz_compress(TWO)}),
                         default_memory_limit(), streamed)
                      .output,
                  concat({ONE, TWO}));
        EXPECT_EQ(decode(concat({xz_compress(ONE), xz_compress(TWO), xz_compress(ONE)}),
                         default_memory_limit(), streamed)
                      .output,
                  concat({ONE, TWO, ONE}));
    }
}

TEST(Lzma, ALaterStreamThatFailsIsDroppedWithWhatFollows) {
    const Bytes first = xz_compress(TWO);
    struct Case {
        const char* name;
        Bytes behind;
    };
    const std::vector<Case> cases = {
        // 0xFF can start neither container, so the stream stops at once.
        {"no stream", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        // Loses its own output, already handed on when streamed, not the first's.
        {"corrupt stream", concat({corrupt_middle(xz_compress(ONE)), xz_compress(TWO)})},
    };
    for (const Case& c : cases) {
        for (const bool streamed : {false, true}) {
            const Result r = decode(concat({first, c.behind}), 64 * MiB, streamed);
            EXPECT_EQ(r.error, "") << c.name << (streamed ? ", streamed" : "");
            EXPECT_EQ(r.output, TWO) << c.name << (streamed ? ", streamed" : "");
        }
    }
}

TEST(Lzma, FailsOnTheFirstStreamAndOnAnyTruncation) {
    const Bytes stream = xz_compress(ONE);
    const Bytes legacy = lzma_alone_compress(ONE);
    struct Case {
        const char* name;
        Bytes payload;
        std::string error;
    };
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
        EXPECT_EQ(decode(c.payload, 64 * MiB).error, c.error) << c.name;
    }
}

// The largest dictionary the formats allow is never a decoding error: a
// machine that cannot hold it says so, in any stream, rather than drop the
// stream and report a mismatch that blames the archive.
TEST(Lzma, ADictionaryTooLargeForTheMachineIsTheMemoryErrorInAnyStream) {
    const std::string error =
        "Not enough memory to decode the LZMA stream: its dictionary needs 4.0 GiB";
    for (const bool streamed : {false, true}) {
        EXPECT_EQ(decode(HUGE_DICTIONARY, 64 * MiB, streamed).error, error);
        EXPECT_EQ(decode(concat({xz_compress(TWO), HUGE_DICTIONARY}), 64 * MiB, streamed).error,
                  error);
    }
}

// A worker: it may not wait for memory that other threads hold.
Result decode_on_worker(const Bytes& payload, MemoryLimit& memory) {
    DecoderContext ctx(memory, false);
    DecodeBuffer out(test::UNBOUNDED_WINDOW);
    decode_pattern4_lzma(payload, out, ctx);
    return {Bytes(out.view().begin(), out.view().end()), ""};
}

TEST(Lzma, DictionariesAreChargedWhileTheirStreamIsDecoded) {
    // Room for one default dictionary (8 MiB) at a time, not two.
    MemoryLimit memory(12 * MiB);
    const Bytes payload = concat({xz_compress(ONE), lzma_alone_compress(TWO)});
    // Each stream gives its memory back: the next, and the next chunk, get it.
    for (int chunk = 0; chunk < 3; ++chunk) {
        EXPECT_EQ(decode_on_worker(payload, memory).output, concat({ONE, TWO})) << chunk;
    }
    // Another thread holds the memory: a worker leaves the chunk to the
    // committing thread at once.
    ASSERT_TRUE(memory.try_take(6 * MiB));
    EXPECT_THROW(decode_on_worker(payload, memory), DeferToCommitter);
    // The committing thread waits until it is given back.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        memory.give_back(6 * MiB);
    });
    DecoderContext committer(memory, true);
    DecodeBuffer out(test::UNBOUNDED_WINDOW);
    decode_pattern4_lzma(payload, out, committer);
    other.join();
    EXPECT_TRUE(std::ranges::equal(out.view(), concat({ONE, TWO})));
    // Everything was given back: the whole limit can be taken again.
    EXPECT_TRUE(memory.try_take(12 * MiB));
}

}  // namespace
}  // namespace zuv

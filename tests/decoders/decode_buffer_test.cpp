// The buffer a decoder writes into holds at most its window, whatever size
// of block the system hands it: large blocks are rounded up to whole huge
// pages, and that room must never let a chunk grow past the window.
#include "decoders/decode_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "sanitizers.h"

namespace zuv {
namespace {

TEST(DecodeBuffer, AFullWindowDefersWhateverTheBlock) {
    // Sizes around the rounding: below it, at it, and between huge pages.
    for (const std::size_t window :
         {std::size_t{300} << 10, std::size_t{512} << 10, std::size_t{2500} << 10}) {
        DecodeBuffer buffer(window);
        std::memset(buffer.grow(window - 1), 1, window - 1);
        std::memset(buffer.grow(1), 1, 1);
        EXPECT_THROW(buffer.grow(1), DeferToCommitter) << window;
        EXPECT_EQ(buffer.size(), window);
    }
}

// Bytes drained from a full window, dropped.
class NoSink final : public ChunkSink {
  public:
    void take(ByteView /*bytes*/, std::uint64_t /*input_consumed*/) override {}
    void mark() override {}
    void take_back_to_mark() override {}
};

// A batch's buffer leaves a chunk whose memory the system refuses to the
// committing thread; the committing thread's own, which drains, has no one
// to leave it to.
TEST(DecodeBuffer, MemoryTheSystemRefusesDefersWithoutASinkAndFailsWithOne) {
    if (test::UNDER_SANITIZER) {
        GTEST_SKIP() << "A sanitizer stops at an allocation it cannot make";
    }
    constexpr std::size_t BEYOND_ANY_MACHINE = std::size_t{1} << 60;
    // A window that holds the request, so that only the memory refuses it.
    DecodeBuffer batch(2 * BEYOND_ANY_MACHINE);
    EXPECT_THROW(batch.grow(BEYOND_ANY_MACHINE), DeferToCommitter);
    NoSink sink;
    DecodeBuffer large(2 * BEYOND_ANY_MACHINE);
    large.drain_to(&sink);
    EXPECT_THROW(large.grow(BEYOND_ANY_MACHINE), std::bad_alloc);
}

}  // namespace
}  // namespace zuv

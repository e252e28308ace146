// The buffer a decoder writes into holds at most its window, whatever size
// of block the system hands it: large blocks are rounded up to whole huge
// pages, and that room must never let a chunk grow past the window.
#include "decoders/decode_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
}  // namespace zuv

// A flush behind the run that fails is reported when the flushes end: the
// system reports a failed flush once, so the flush at commit would not.
#include "files/flush_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "files/native_file.h"

namespace zuv {
namespace {

TEST(FlushBehind, TheFirstFailedFlushIsReportedAtTheEnd) {
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    const NativeFile reading(ends[0]);
    const NativeFile writing(ends[1]);
    FILE* temporary = std::tmpfile();
    ASSERT_NE(temporary, nullptr);
    // A pipe cannot be flushed to disk; a file can.
    const struct {
        int file;
        int error;
    } cases[] = {{writing.get(), EINVAL}, {::fileno(temporary), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        FlushBehind flush(c.file);
        ASSERT_EQ(::write(c.file, "bytes", 5), 5);
        ASSERT_TRUE(flush.wrote(FLUSH_STEP, nullptr));
        ASSERT_TRUE(flush.wrote(2 * FLUSH_STEP, nullptr));
        EXPECT_EQ(flush.finish(), c.error);
    }
    std::fclose(temporary);
}

}  // namespace
}  // namespace zuv

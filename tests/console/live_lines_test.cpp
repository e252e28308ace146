// The console restorer in the middle of a long run, a 16 GiB chunk. Into a
// pipe it buffers its lines, yet a line must not wait for the end of the
// run; and a signal that asks it to stop cancels the run cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "long_run_archive.h"
#include "restorer_child.h"
#include "sanitizers.h"
#include "work_folder.h"

namespace zuv {
namespace {

// Far beyond the few hundredths of a second the line needs, far below the
// time a 16 GiB chunk takes to restore.
constexpr auto LINE_DEADLINE = std::chrono::seconds(30);

class LongRun : public test::WorkFolderTest {
  protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        static_cast<void>(write("huge.zuv", test::long_run_archive()));
    }
};

TEST_F(LongRun, ALineReachesAPipeWhileItsChunkIsRestored) {
    test::RestorerChild restorer(ZUV_RESTORE_PROGRAM, work_ / "huge.zuv", work_ / "huge.exe");
    const std::string printed = restorer.read_until("Chunk pattern 1", LINE_DEADLINE);
    EXPECT_NE(printed.find("Chunk pattern 0"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Chunk pattern 1"), std::string::npos) << printed;
}

// Exit status of a child that could not hide /proc.
constexpr int NO_MOUNT_NAMESPACE = 77;

// Where /proc cannot be hidden, the child ends at once, for the test to skip.
void hide_proc_or_exit() {
    if (!test::hide_proc()) {
        ::_exit(NO_MOUNT_NAMESPACE);
    }
}

// Stopped in the middle of the chunk, the restorer prints the cancel line,
// removes its temporary file and exits as a shell reports a program the
// signal ended. The file is a named one where /proc can be hidden; not under
// a sanitizer, which cannot run without it.
TEST_F(LongRun, AStopSignalCancelsTheRunAndLeavesNoTemporaryFile) {
    const bool named = !test::UNDER_SANITIZER;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        test::RestorerChild restorer(ZUV_RESTORE_PROGRAM, work_ / "huge.zuv", work_ / "huge.exe",
                                     named ? hide_proc_or_exit : std::function<void()>{});
        std::string printed = restorer.read_until("Chunk pattern 1", LINE_DEADLINE);
        if (printed.empty()) {
            const int status = restorer.wait();
            if (WIFEXITED(status) && WEXITSTATUS(status) == NO_MOUNT_NAMESPACE) {
                GTEST_SKIP() << "no mount namespace to hide /proc in";
            }
        }
        if (named) {
            const std::vector<std::string> during = names();
            ASSERT_EQ(during.size(), 2U);
            EXPECT_TRUE(during[0].starts_with(".zuv-restore-")) << during[0];
        }
        ::kill(restorer.pid(), number);
        printed += restorer.read_to_end(LINE_DEADLINE);
        const int status = restorer.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + number) << status;
        EXPECT_NE(printed.find("ERROR: Cancelled; the output was not written.\n"),
                  std::string::npos)
            << printed;
        EXPECT_EQ(names(), std::vector<std::string>{"huge.zuv"});
    }
}

}  // namespace
}  // namespace zuv

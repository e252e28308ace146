// The console restorer in the middle of a long run, a 16 GiB chunk. Into a
// pipe it buffers its lines, yet a line must not wait for the end of the
// run; a signal that asks it to stop cancels the run cleanly; and its
// progress line fits the terminal it is drawn on.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>

#include <algorithm>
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

// Everything `terminal` gives within `limit`, or until the other side has
// closed.
std::string read_for(int terminal, std::chrono::steady_clock::duration limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string got;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{terminal, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return got;
        }
        char buffer[4096];
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0) {
            return got;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
}

// On a terminal narrower than the line, a line as wide would wrap, and each
// redraw would leave a row behind: it is cut to one column less than the
// terminal has. A wide terminal shows it whole.
TEST_F(LongRun, TheProgressLineFitsItsTerminal) {
    for (const std::size_t columns : {30U, 200U}) {
        SCOPED_TRACE(columns);
        int terminal = -1;
        int child_side = -1;
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        if (::openpty(&terminal, &child_side, nullptr, nullptr, &size) != 0) {
            GTEST_SKIP() << "no terminal to draw on";
        }
        test::RestorerChild restorer(ZUV_RESTORE_PROGRAM, work_ / "huge.zuv", work_ / "huge.exe",
                                     [&] {
                                         ::dup2(child_side, STDERR_FILENO);
                                         ::close(child_side);
                                         ::close(terminal);
                                     });
        ::close(child_side);
        restorer.read_until("Chunk pattern 1", LINE_DEADLINE);
        // A few redraws come within a second.
        std::string drawn = read_for(terminal, std::chrono::seconds(1));
        ::kill(restorer.pid(), SIGINT);
        restorer.read_to_end(LINE_DEADLINE);
        restorer.wait();
        drawn += read_for(terminal, std::chrono::milliseconds(200));
        ::close(terminal);
        std::size_t lines = 0;
        for (std::size_t start = 0; start < drawn.size();) {
            const std::size_t end = std::min(drawn.find_first_of("\r\n", start), drawn.size());
            const std::string shown = drawn.substr(start, end - start);
            if (shown.find("MiB restored") != std::string::npos) {
                ++lines;
                EXPECT_LT(shown.size(), columns) << shown;
                EXPECT_EQ(shown.find("MiB/s") != std::string::npos, columns == 200) << shown;
            }
            start = end + 1;
        }
        EXPECT_GT(lines, 0U) << drawn;
    }
}

}  // namespace
}  // namespace zuv

// The console restorer writing into a FIFO whose reader has opened it and
// then never reads: the write blocks, yet a stop request still ends the run
// at once, as a cancelled one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "long_run_archive.h"
#include "restorer_child.h"
#include "work_folder.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

using StalledOutput = test::WorkFolderTest;

// The run stops within a fraction of a second; the rest absorbs a loaded
// machine.
constexpr auto STOP_LIMIT = std::chrono::seconds(3);
constexpr auto RUN_LIMIT = std::chrono::seconds(60);

// Whether the FIFO read through `reader` is full, so that its writer waits.
bool is_full(int reader) {
    int held = 0;
    return ::ioctl(reader, FIONREAD, &held) == 0 && held >= ::fcntl(reader, F_GETPIPE_SZ);
}

TEST_F(StalledOutput, AStopSignalEndsARunBlockedOnItsOutput) {
    // 8 MiB restored, far more than a pipe holds.
    const fs::path archive = write("big.zuv", test::mebibytes_archive(8));
    const fs::path fifo = work_ / "big.exe";
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        test::RestorerChild restorer(ZUV_RESTORE_PROGRAM, archive, fifo);
        const auto deadline = std::chrono::steady_clock::now() + RUN_LIMIT;
        while (!is_full(reader) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(is_full(reader));

        ::kill(restorer.pid(), number);
        const std::optional<int> status = restorer.wait_for(STOP_LIMIT);
        ::close(reader);
        ASSERT_TRUE(status.has_value()) << "still running after the stop request";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + number) << *status;
        const std::string printed = restorer.read_to_end(RUN_LIMIT);
        EXPECT_TRUE(printed.ends_with("\nERROR: Cancelled; the output was not written.\n"))
            << printed;
    }
}

}  // namespace
}  // namespace zuv

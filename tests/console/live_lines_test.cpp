// Into a pipe the console restorer buffers its lines, yet a line must not
// wait for the end of the run: here the line of a 16 GiB chunk has to reach
// the pipe while that chunk is still being restored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

// Far beyond the few hundredths of a second the line needs, far below the
// time a 16 GiB chunk takes to restore.
constexpr auto LINE_DEADLINE = std::chrono::seconds(30);

class Child {
  public:
    Child(const std::string& program, const fs::path& archive, const fs::path& output) {
        int pipe_ends[2] = {-1, -1};
        if (::pipe(pipe_ends) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        posix_spawn_file_actions_t actions{};
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        const std::string archive_arg = archive.string();
        const std::string output_arg = output.string();
        char* const argv[] = {const_cast<char*>(program.c_str()),
                              const_cast<char*>(archive_arg.c_str()),
                              const_cast<char*>(output_arg.c_str()), nullptr};
        const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_ends[1]);
        read_end_ = pipe_ends[0];
        if (spawned != 0) {
            throw std::runtime_error("cannot start " + program);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(read_end_);
    }

    // Everything the child printed until `text` appeared or the deadline
    // passed.
    std::string read_until(const std::string& text, std::chrono::steady_clock::duration limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string got;
        while (got.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{read_end_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t n = ::read(read_end_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

  private:
    pid_t pid_ = -1;
    int read_end_ = -1;
};

TEST(ConsoleLines, ALineReachesAPipeWhileItsChunkIsRestored) {
    const fs::path work = fs::path(ZUV_TEST_WORK_DIR) / "live-lines";
    fs::remove_all(work);
    fs::create_directories(work);
    constexpr std::size_t RUNS = (std::size_t{16} << 30) / 65535;
    const Bytes archive =
        test::build_archive({test::chunk(0, test::bytes_of("head")),
                             test::Record{1, test::prefix_code_zero_runs(RUNS), {}, std::nullopt}});
    std::ofstream(work / "huge.zuv", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));

    {
        Child restorer(ZUV_RESTORE_PROGRAM, work / "huge.zuv", work / "huge.exe");
        const std::string printed = restorer.read_until("Chunk pattern 1", LINE_DEADLINE);
        EXPECT_NE(printed.find("Chunk pattern 0"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Chunk pattern 1"), std::string::npos) << printed;
    }
    fs::remove_all(work);
}

}  // namespace
}  // namespace zuv

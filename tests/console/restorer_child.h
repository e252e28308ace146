// The console restorer run as a child process whose standard output the
// test reads through a pipe.
#pragma once

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace zuv::test {

// For `before_start`: without /proc no unnamed temporary file can be linked
// in, so the run's temporary file has a name a test can look for. An empty
// folder is mounted over /proc in a mount namespace of the child's own.
// False where that cannot be done. A sanitizer cannot run without /proc.
inline bool hide_proc() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

class RestorerChild {
  public:
    // `before_start` runs in the child before the program replaces it.
    RestorerChild(const std::string& program, const std::filesystem::path& archive,
                  const std::filesystem::path& output,
                  const std::function<void()>& before_start = {}) {
        int pipe_ends[2] = {-1, -1};
        if (::pipe(pipe_ends) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        const std::string archive_arg = archive.string();
        const std::string output_arg = output.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(pipe_ends[1], STDOUT_FILENO);
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
            if (before_start) {
                before_start();
            }
            ::execl(program.c_str(), program.c_str(), archive_arg.c_str(), output_arg.c_str(),
                    nullptr);
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        read_end_ = pipe_ends[0];
        if (pid_ < 0) {
            throw std::runtime_error("cannot start " + program);
        }
    }
    RestorerChild(const RestorerChild&) = delete;
    RestorerChild& operator=(const RestorerChild&) = delete;
    ~RestorerChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        close_output();
    }

    [[nodiscard]] pid_t pid() const { return pid_; }

    // Closes the test's end of the pipe, as a reader that has read enough.
    void close_output() {
        if (read_end_ >= 0) {
            ::close(std::exchange(read_end_, -1));
        }
    }

    // Everything the child printed until `text` appeared, the pipe closed or
    // the time ran out.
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

    // Everything the child printed until it ended or the time ran out: it
    // prints no NUL.
    std::string read_to_end(std::chrono::steady_clock::duration limit) {
        return read_until(std::string(1, '\0'), limit);
    }

    // Waits for the child to end; its wait status.
    int wait() {
        int status = 0;
        ::waitpid(std::exchange(pid_, -1), &status, 0);
        return status;
    }

    // Its wait status once it has ended, or nothing if it has not within
    // `limit` (it is then killed when this object goes).
    std::optional<int> wait_for(std::chrono::steady_clock::duration limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int read_end_ = -1;
};

}  // namespace zuv::test

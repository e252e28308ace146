#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>

#include "decoder_limits.h"
#include "files/interrupted.h"
#include "files/native_input.h"
#include "files/platform_error.h"
#include "zuv/error.h"

namespace zuv {
namespace fs = std::filesystem;

OpenedInput open_input(const fs::path& path) {
    OpenedInput in;
    // Non-blocking, so that opening a FIFO does not wait for its writer, and
    // reading one waits where a cancel can end the wait.
    in.file =
        NativeFile(retried(::open, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (!in.file.valid() || ::fstat(in.file.get(), &status) != 0) {
        throw_read_error(path);
    }
    if (S_ISDIR(status.st_mode)) {
        throw_read_error(path, std::errc::is_a_directory);
    }
    in.regular = S_ISREG(status.st_mode);
    in.size = static_cast<std::uint64_t>(status.st_size);
    return in;
}

// A FIFO opened without blocking reads as ended until a writer has come;
// poll() tells apart a writer not yet come (no event) from one that has
// left (POLLHUP).
std::size_t read_some(NativeHandle file, const fs::path& path, std::span<std::uint8_t> dst,
                      const std::atomic<bool>* cancel) {
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            throw CancelledError();
        }
        pollfd ready{.fd = file, .events = POLLIN, .revents = 0};
        const int events = ::poll(&ready, 1, CANCEL_POLL_MS);
        if (events < 0 && errno != EINTR) {
            throw_read_error(path);
        }
        if (events <= 0) {
            continue;
        }
        const ssize_t got = ::read(file, dst.data(), dst.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            throw_read_error(path);
        }
    }
}

std::size_t read_some_at(NativeHandle file, const fs::path& path, std::uint64_t offset,
                         std::span<std::uint8_t> dst) {
    for (;;) {
        const ssize_t got = ::pread(file, dst.data(), dst.size(), static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw_read_error(path);
        }
    }
}

}  // namespace zuv

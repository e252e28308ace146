#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/native_input.h"
#include "files/platform_error.h"

namespace zuv {
namespace fs = std::filesystem;

OpenedInput open_input(const fs::path& path) {
    OpenedInput in;
    in.file = NativeFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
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

std::size_t read_some(NativeHandle file, const fs::path& path, std::span<std::uint8_t> dst) {
    for (;;) {
        const ssize_t got = ::read(file, dst.data(), dst.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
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

// The archive is read with positioned reads (pread, or ReadFile at an
// offset), which need no shared file position and so serve every thread at
// once. It is never mapped into memory: a file cut short while mapped would
// end the process at the first touch of a lost page, where a read reports it.
#include "files/input_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "files/native_file.h"
#include "files/platform_error.h"

#ifdef _WIN32
#include "files/win32_file.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace zuv {
namespace fs = std::filesystem;

namespace {

struct OpenedInput {
    NativeFile file;
    bool regular = false;    // read as the run goes; else read whole at open
    std::uint64_t size = 0;  // of a regular file
};

Error read_error(const fs::path& path, std::errc reason) {
    return file_error(FileAccess::read, path, std::make_error_code(reason));
}

[[noreturn]] void throw_read_error(const fs::path& path) {
    throw file_error(FileAccess::read, path, last_system_error());
}

[[noreturn]] void throw_shrank(const fs::path& path) {
    throw file_error(FileAccess::read, path, "the file shrank while it was read");
}

#ifdef _WIN32

OpenedInput open_input(const fs::path& path) {
    const std::wstring name = win32::file_path(path);
    // A folder opens only with backup rights, and fails as "access denied"
    // without them: name the real reason.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw read_error(path, std::errc::is_a_directory);
    }
    OpenedInput in;
    in.file = NativeFile(::CreateFileW(name.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in.file.valid()) {
        throw_read_error(path);
    }
    in.regular = ::GetFileType(in.file.get()) == FILE_TYPE_DISK;
    LARGE_INTEGER size{};
    if (in.regular && ::GetFileSizeEx(in.file.get(), &size) == 0) {
        throw_read_error(path);
    }
    in.size = static_cast<std::uint64_t>(size.QuadPart);
    return in;
}

std::size_t read_some(NativeHandle file, const fs::path& path, std::span<std::uint8_t> dst) {
    DWORD got = 0;
    if (::ReadFile(file, dst.data(), static_cast<DWORD>(dst.size()), &got, nullptr) == 0) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;  // the writing end is closed: the end of the input
        }
        throw_read_error(path);
    }
    return got;
}

// A synchronous handle serialises calls that carry their own offset, so
// threads need no lock of their own.
std::size_t read_some_at(NativeHandle file, const fs::path& path, std::uint64_t offset,
                         std::span<std::uint8_t> dst) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (::ReadFile(file, dst.data(), static_cast<DWORD>(dst.size()), &got, &at) == 0) {
        if (::GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        throw_read_error(path);
    }
    return got;
}

#else

// A FIFO opens once a program writes to it, as any reader of a pipe waits.
OpenedInput open_input(const fs::path& path) {
    OpenedInput in;
    in.file = NativeFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!in.file.valid() || ::fstat(in.file.get(), &status) != 0) {
        throw_read_error(path);
    }
    if (S_ISDIR(status.st_mode)) {
        throw read_error(path, std::errc::is_a_directory);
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

#endif

// Reads a pipe or a device to its end. The buffer never grows past one byte
// more than the limit: that byte tells that the input is too large, before
// an endless device takes the machine's memory.
Bytes read_to_end(NativeHandle file, const fs::path& path, std::uint64_t limit) {
    constexpr std::size_t FIRST_READ = std::size_t{64} << 10;
    const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(
                                 limit, std::numeric_limits<std::size_t>::max() - 1)) +
                             1;
    Bytes bytes;
    std::size_t used = 0;
    try {
        for (;;) {
            if (used == bytes.size()) {
                if (used == most) {
                    throw read_error(path, std::errc::file_too_large);
                }
                bytes.resize(std::min(used + std::max(used, FIRST_READ), most));
            }
            const std::size_t room = std::min(bytes.size() - used, MAX_IO);
            const std::size_t got = read_some(file, path, std::span(bytes).subspan(used, room));
            if (got == 0) {
                break;
            }
            used += got;
        }
    } catch (const std::bad_alloc&) {
        throw read_error(path, std::errc::not_enough_memory);
    }
    bytes.resize(used);
    return bytes;
}

}  // namespace

struct InputFile::Impl {
    fs::path path;
    NativeFile file;         // a regular file, read as the run goes
    Bytes whole;             // a pipe or a device, read at open
    ByteView memory;         // what is read when there is no file
    std::uint64_t size = 0;  // when the run started
};

InputFile::InputFile(const fs::path& path, std::uint64_t memory_limit)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    OpenedInput opened = open_input(path);
    if (opened.regular) {
        impl_->file = std::move(opened.file);
        impl_->size = opened.size;
        return;
    }
    impl_->whole = read_to_end(opened.file.get(), path, memory_limit);
    impl_->memory = impl_->whole;
    impl_->size = impl_->whole.size();
}

InputFile::InputFile(ByteView bytes) : impl_(std::make_unique<Impl>()) {
    impl_->memory = bytes;
    impl_->size = bytes.size();
}

InputFile::~InputFile() = default;

std::uint64_t InputFile::size() const { return impl_->size; }

void InputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> dst) const {
    if (offset > impl_->size || dst.size() > impl_->size - offset) {
        throw std::out_of_range("a read past the archive's size at the start of the run");
    }
    if (!impl_->file.valid()) {
        std::ranges::copy(impl_->memory.subspan(static_cast<std::size_t>(offset), dst.size()),
                          dst.begin());
        return;
    }
    while (!dst.empty()) {
        const std::size_t got = read_some_at(impl_->file.get(), impl_->path, offset,
                                             dst.first(std::min(dst.size(), MAX_IO)));
        if (got == 0) {
            throw_shrank(impl_->path);
        }
        dst = dst.subspan(got);
        offset += got;
    }
}

}  // namespace zuv

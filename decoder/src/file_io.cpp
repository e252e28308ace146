#include "zuv/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "zuv/error.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zuv {
namespace fs = std::filesystem;
namespace {

// The few file primitives that differ between Windows and POSIX. Paths go to
// the wide-character calls on Windows, so any file name works.
#ifdef _WIN32
constexpr std::size_t MAX_IO = 1U << 30;
int open_for_reading(const fs::path& p) { return _wopen(p.c_str(), _O_RDONLY | _O_BINARY); }
int create_new(const fs::path& p) {
    return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long long read_some(int fd, void* buf, std::size_t n) {
    return _read(fd, buf, static_cast<unsigned>(std::min(n, MAX_IO)));
}
long long write_some(int fd, const void* buf, std::size_t n) {
    return _write(fd, buf, static_cast<unsigned>(std::min(n, MAX_IO)));
}
int flush_to_disk(int fd) { return _commit(fd); }
int close_file(int fd) { return _close(fd); }
#else
constexpr std::size_t MAX_IO = std::size_t{1} << 30;
int open_for_reading(const fs::path& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }
int create_new(const fs::path& p) {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long long read_some(int fd, void* buf, std::size_t n) {
    return ::read(fd, buf, std::min(n, MAX_IO));
}
long long write_some(int fd, const void* buf, std::size_t n) {
    return ::write(fd, buf, std::min(n, MAX_IO));
}
int flush_to_disk(int fd) { return ::fsync(fd); }
int close_file(int fd) { return ::close(fd); }
#endif

std::string display(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

[[noreturn]] void fail(const char* verb, const fs::path& path, const std::error_code& ec) {
    throw Error(std::string("Cannot ") + verb + " '" + display(path) + "': " + ec.message());
}

[[noreturn]] void fail_errno(const char* verb, const fs::path& path) {
    fail(verb, path, std::error_code(errno, std::generic_category()));
}

// Closes the descriptor on every path out of a scope.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) {
            close_file(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closes now, so that a failing close is seen and reported.
    int close() { return fd_ < 0 ? 0 : close_file(std::exchange(fd_, -1)); }

  private:
    int fd_;
};

void write_all(int fd, ByteView bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const long long written = write_some(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail_errno("write", path);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

// Small pieces are gathered into large writes: one system call per 4 KiB
// chunk would cost more than decoding it. Large ones go out as they are.
void write_pieces(int fd, std::span<const ByteView> pieces, const fs::path& path) {
    constexpr std::size_t BATCH = std::size_t{1} << 20;
    constexpr std::size_t DIRECT = std::size_t{64} << 10;
    std::unique_ptr<std::uint8_t[]> batch;
    std::size_t used = 0;
    for (const ByteView piece : pieces) {
        if (piece.size() >= DIRECT || used + piece.size() > BATCH) {
            write_all(fd, ByteView(batch.get(), used), path);
            used = 0;
        }
        if (piece.size() >= DIRECT) {
            write_all(fd, piece, path);
            continue;
        }
        if (!batch) {
            batch = std::make_unique_for_overwrite<std::uint8_t[]>(BATCH);
        }
        std::memcpy(batch.get() + used, piece.data(), piece.size());
        used += piece.size();
    }
    write_all(fd, ByteView(batch.get(), used), path);
}

// The name leaves the output's own name out: an output name near the file
// system's limit (255 bytes) would otherwise give a temporary name too long
// to create.
fs::path temporary_sibling(const fs::path& path) {
    std::random_device random;
    const std::uint64_t tag = (std::uint64_t{random()} << 32) | random();
    std::string name = ".zuv-restore-";
    constexpr const char* HEX = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += HEX[(tag >> shift) & 0xF];
    }
    name += ".tmp";
    return path.parent_path() / fs::u8path(name);
}

}  // namespace

Bytes read_whole_file(const fs::path& path, std::size_t max_size) {
    FileHandle file(open_for_reading(path));
    if (file.get() < 0) {
        fail_errno("read", path);
    }
    std::error_code ec;
    const std::uintmax_t expected = fs::file_size(path, ec);
    Bytes bytes;
    try {
        // One byte of slack tells, without another call, that the end was
        // reached; a file that grew meanwhile is read to its new end.
        std::size_t capacity = ec ? std::size_t{1} << 16 : static_cast<std::size_t>(expected) + 1;
        std::size_t size = 0;
        for (;;) {
            bytes.resize(capacity);
            const long long got = read_some(file.get(), bytes.data() + size, capacity - size);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail_errno("read", path);
            }
            if (got == 0) {
                break;
            }
            size += static_cast<std::size_t>(got);
            if (size == capacity) {
                // A device or pipe given as the input may never end: stop
                // before it takes the machine's memory.
                if (capacity > max_size) {
                    fail("read", path, std::make_error_code(std::errc::file_too_large));
                }
                capacity *= 2;
            }
        }
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        fail("read", path, std::make_error_code(std::errc::not_enough_memory));
    } catch (const std::length_error&) {
        fail("read", path, std::make_error_code(std::errc::not_enough_memory));
    }
    return bytes;
}

void replace_file(const fs::path& path, std::span<const ByteView> pieces) {
    const fs::path temp = temporary_sibling(path);
    FileHandle file(create_new(temp));
    if (file.get() < 0) {
        fail_errno("write", path);
    }
    try {
        write_pieces(file.get(), pieces, path);
        if (flush_to_disk(file.get()) != 0 || file.close() != 0) {
            fail_errno("write", path);
        }
        std::error_code ec;
        // The replaced file keeps its permissions.
        const fs::file_status old = fs::status(path, ec);
        if (!ec && fs::is_regular_file(old)) {
            fs::permissions(temp, old.permissions(), ec);
        }
        fs::rename(temp, path, ec);
        if (ec) {
            fail("write", path, ec);
        }
    } catch (...) {
        file.close();
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

}  // namespace zuv

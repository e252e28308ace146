#include <string_view>

#include "files/native_input.h"
#include "files/platform_error.h"
#include "files/win32_file.h"
#include "zuv/error.h"

namespace zuv {
namespace fs = std::filesystem;

namespace {

// Standard input, by the name POSIX gives it, since a pipe has no name of
// its own on Windows. This spelling only: \dev\stdin stays a file's path.
constexpr std::wstring_view STANDARD_INPUT = L"/dev/stdin";

// A handle of its own on standard input, so that closing it leaves the
// process's standard handle open. Its bytes come as they stand: no C
// runtime text mode lies between ReadFile and the handle.
NativeFile standard_input(const fs::path& path) {
    const HANDLE standard = ::GetStdHandle(STD_INPUT_HANDLE);
    if (standard == nullptr || standard == INVALID_HANDLE_VALUE) {
        throw_read_error(path, std::errc::bad_file_descriptor);
    }
    HANDLE own = INVALID_HANDLE_VALUE;
    if (::DuplicateHandle(::GetCurrentProcess(), standard, ::GetCurrentProcess(), &own, 0, FALSE,
                          DUPLICATE_SAME_ACCESS) == 0) {
        throw_read_error(path);
    }
    return NativeFile(own);
}

NativeFile opened_file(const fs::path& path) {
    if (path.native() == STANDARD_INPUT) {
        return standard_input(path);
    }
    const std::wstring name = win32::file_path(path);
    // A folder opens only with backup rights, and fails as "access denied"
    // without them: name the real reason.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw_read_error(path, std::errc::is_a_directory);
    }
    NativeFile file(::CreateFileW(name.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        throw_read_error(path);
    }
    return file;
}

}  // namespace

OpenedInput open_input(const fs::path& path) {
    OpenedInput in;
    in.file = opened_file(path);
    in.regular = ::GetFileType(in.file.get()) == FILE_TYPE_DISK;
    LARGE_INTEGER size{};
    if (in.regular && ::GetFileSizeEx(in.file.get(), &size) == 0) {
        throw_read_error(path);
    }
    in.size = static_cast<std::uint64_t>(size.QuadPart);
    return in;
}

std::size_t read_some(NativeHandle file, const fs::path& path, std::span<std::uint8_t> dst,
                      const std::atomic<bool>* cancel) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        throw CancelledError();
    }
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

}  // namespace zuv

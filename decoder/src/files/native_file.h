// An open file of the operating system (a descriptor, or a Windows handle)
// that is closed on every way out of a scope.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstddef>
#include <utility>

namespace zuv {

// The most one read or write call is asked to move: within every system's
// per-call limit (a DWORD, or Linux's 2 GiB less a page).
inline constexpr std::size_t MAX_IO = std::size_t{1} << 30;

#ifdef _WIN32
using NativeHandle = HANDLE;
inline NativeHandle no_file() { return INVALID_HANDLE_VALUE; }
inline bool close_native(NativeHandle handle) { return ::CloseHandle(handle) != 0; }
#else
using NativeHandle = int;
inline NativeHandle no_file() { return -1; }
inline bool close_native(NativeHandle fd) { return ::close(fd) == 0; }
#endif

class NativeFile {
  public:
    NativeFile() = default;
    explicit NativeFile(NativeHandle handle) : handle_(handle) {}
    NativeFile(NativeFile&& other) noexcept : handle_(std::exchange(other.handle_, no_file())) {}
    NativeFile& operator=(NativeFile&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    ~NativeFile() { close(); }

    [[nodiscard]] bool valid() const { return handle_ != no_file(); }
    [[nodiscard]] NativeHandle get() const { return handle_; }
    // Closes now, so that a failing close is seen: false when it failed.
    bool close() { return !valid() || close_native(std::exchange(handle_, no_file())); }

  private:
    NativeHandle handle_ = no_file();
};

}  // namespace zuv

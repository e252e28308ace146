/*
 * Defines the C library's file calls anew, so that calls from the program it is linked into arrive
 * here. Each one is numbered in the Fault of its kind and then either fails with the chosen errno
 * or goes to the kernel through syscall(), which avoids calling back into these definitions. A
 * test arms a failure with fail_call(), runs the code under test and may then read calls_of(). The
 * state is atomic because calls may come from several threads.
 */
#include "failed_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>

namespace zuv::test {
namespace {

// Calls are numbered from 1, so 0 in `failing` matches none.
struct Fault {
    std::atomic<std::uint64_t> calls{0};
    std::atomic<std::uint64_t> failing{0};
    std::atomic<int> error{0};
};

// Indexed by the enumerator's value, so CALLS must list every Call; at() throws for one beyond its
// size.
std::array<Fault, std::size(CALLS)> faults;

Fault& fault_of(Call call) { return faults.at(static_cast<std::size_t>(call)); }

// Counts a call; the errno to fail it with, or 0.
int failure(Call call) {
    Fault& fault = fault_of(call);
    // fetch_add() gives each thread its own number, so exactly one call can match: with `failing`
    // at 2, the first passes, the second fails and the third passes again.
    const std::uint64_t number = fault.calls.fetch_add(1) + 1;
    return number == fault.failing.load() ? fault.error.load() : 0;
}

// -1 with the errno chosen when this call of `call` is to fail; otherwise
// what `make` (the system call itself) returns.
template <class Make>
int unless_failing(Call call, const Make& make) {
    if (const int error = failure(call); error != 0) {
        errno = error;
        return -1;
    }
    return static_cast<int>(make());
}

// open() or openat(), counted as `call`; the mode argument is there only
// when a file may be created.
int open_counted(Call call, int dir, const char* path, int flags, va_list more) {
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(more, mode_t) : 0;
    return unless_failing(call, [&] { return syscall(SYS_openat, dir, path, flags, mode); });
}

}  // namespace

void fail_call(Call call, std::uint64_t n, int error) {
    Fault& fault = fault_of(call);
    // Disarmed first and armed last, so that no call can match while the count and the errno are
    // still being replaced.
    fault.failing.store(0);
    fault.calls.store(0);
    fault.error.store(error);
    fault.failing.store(n);
}

std::uint64_t calls_of(Call call) { return fault_of(call).calls.load(); }

void fail_no_call() {
    // Only disarms: the counts stay readable through calls_of() and go on rising.
    for (Fault& fault : faults) {
        fault.failing.store(0);
    }
}

}  // namespace zuv::test

using zuv::test::Call;
using zuv::test::failure;

using zuv::test::open_counted;
using zuv::test::unless_failing;

extern "C" {

// Linux closes the descriptor whatever close() then reports.
int close(int fd) {
    // Made before the failure is decided, unlike the other calls, so the descriptor is gone even
    // when -1 is returned.
    const long closed = syscall(SYS_close, fd);
    return unless_failing(Call::close, [&] { return closed; });
}

int fsync(int fd) {
    return unless_failing(Call::fsync, [&] { return syscall(SYS_fsync, fd); });
}

int fdatasync(int fd) {
    return unless_failing(Call::fdatasync, [&] { return syscall(SYS_fdatasync, fd); });
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    return unless_failing(Call::linkat,
                          [&] { return syscall(SYS_linkat, from_dir, from, to_dir, to, flags); });
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    return unless_failing(
        Call::renameat, [&] { return syscall(SYS_renameat2, from_dir, from, to_dir, to, flags); });
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    // Goes through renameat2() so that a rename is counted once, under the same Call.
    return renameat2(from_dir, from, to_dir, to, 0);
}

int fchmod(int fd, mode_t mode) {
    return unless_failing(Call::fchmod, [&] { return syscall(SYS_fchmod, fd, mode); });
}

int openat(int dir, const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int opened = open_counted(Call::openat, dir, path, flags, more);
    va_end(more);
    return opened;
}

int open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int opened = open_counted(Call::open, AT_FDCWD, path, flags, more);
    va_end(more);
    return opened;
}

}  // extern "C"

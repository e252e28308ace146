// Fails a chosen call of a C library function with a chosen errno, as a
// file system or a signal would: linked into a test program, it takes the
// place of the functions below (which otherwise go straight to the kernel),
// so it needs no preloading; sanitizer builds, which intercept some of them
// themselves, leave it out.
#pragma once

#include <cstdint>

namespace zuv::test {

enum class Call : std::uint8_t { close, fsync, fdatasync, linkat, renameat, fchmod, openat, open };
inline constexpr Call CALLS[] = {Call::close,    Call::fsync,  Call::fdatasync, Call::linkat,
                                 Call::renameat, Call::fchmod, Call::openat,    Call::open};

// Counts the calls of `call` from zero again and makes the `n`-th one from
// now (1: the next) fail with `error`, once; 0 fails none. A failed close()
// has closed its descriptor, as Linux's does; any other failed call has
// done nothing. renameat covers renameat2.
void fail_call(Call call, std::uint64_t n, int error);

// Calls of `call` since the last fail_call() for it.
std::uint64_t calls_of(Call call);

// Fails no call from now on.
void fail_no_call();

}  // namespace zuv::test

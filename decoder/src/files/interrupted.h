// A system call that a signal cut short (EINTR: a stop and continue, a
// handler that returned) is made again, for the calls POSIX lets be
// repeated. Never close(): on Linux the descriptor is closed by then, and
// another thread may already have its number.
#pragma once

#include <cerrno>

namespace zuv {

// `call(args...)` until it does not fail with EINTR; its result.
template <class Call, class... Args>
auto retried(Call call, Args... args) {
    for (;;) {
        const auto result = call(args...);
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}

}  // namespace zuv

// A thread the run can do without: one that cannot be had, for want of
// memory or of threads, leaves its work to the thread that asked for it, so
// that a run's outcome never depends on how many threads it could start.
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace zuv {

// Runs `body` on a new thread, or returns no thread (not joinable) when
// none can be started.
template <class Body>
std::thread spare_thread(Body&& body) noexcept {
    try {
        return std::thread(std::forward<Body>(body));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return {};
}

}  // namespace zuv

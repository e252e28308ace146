/*
 * Keeps a flag under a mutex, so an open() that comes before wait() is remembered and the wait
 * returns at once.
 */
#include "finishing_gate.h"

namespace zuv::app {

void FinishingGate::close() {
    const std::scoped_lock lock(mutex_);
    open_ = false;
}

void FinishingGate::open() {
    {
        const std::scoped_lock lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

void FinishingGate::wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
}

}  // namespace zuv::app

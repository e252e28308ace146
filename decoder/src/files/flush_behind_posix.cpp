#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/flush_behind.h"

namespace zuv {

void FlushBehind::request() {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        requested_ = true;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to spare: the flush at the end does it all.
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            return;
        }
    }
    wanted_.notify_one();
}

int FlushBehind::finish() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wanted_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
    return error_;
}

void FlushBehind::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wanted_.wait(lock, [this] { return requested_ || stopping_; });
        if (!requested_) {
            return;
        }
        requested_ = false;
        lock.unlock();
        const int result = ::fdatasync(file_);
        const int error = result == 0 ? 0 : errno;
        lock.lock();
        if (error_ == 0) {
            error_ = error;
        }
    }
}

}  // namespace zuv

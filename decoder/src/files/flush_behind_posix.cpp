#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "files/flush_behind.h"

namespace zuv {
namespace {

// How long the writer waits for a flush before it looks at the cancel flag
// again.
constexpr auto CANCEL_POLL = std::chrono::milliseconds(50);

}  // namespace

bool FlushBehind::request(const std::atomic<bool>* cancel) {
    std::unique_lock lock(mutex_);
    while (!done_.wait_for(lock, CANCEL_POLL, [this] { return !requested_ || stopping_; })) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            return false;
        }
    }
    if (stopping_) {
        return true;  // no thread: the flush at the end does it all
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            stopping_ = true;
            return true;
        }
    }
    requested_ = true;
    lock.unlock();
    wanted_.notify_one();
    return true;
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
        lock.unlock();
        const int result = ::fdatasync(file_);
        const int error = result == 0 ? 0 : errno;
        lock.lock();
        if (error_ == 0) {
            error_ = error;
        }
        requested_ = false;
        done_.notify_all();
    }
}

}  // namespace zuv

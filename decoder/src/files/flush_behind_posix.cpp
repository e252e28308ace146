#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "decoder_limits.h"
#include "files/flush_behind.h"
#include "files/interrupted.h"
#include "spare_thread.h"

namespace zuv {
namespace {

// How long the writer waits for a flush before it looks at the cancel flag
// again.
constexpr auto CANCEL_POLL = std::chrono::milliseconds(50);

using Clock = std::chrono::steady_clock;

}  // namespace

bool FlushBehind::too_far_behind(std::uint64_t written) const {
    const double may_take =
        std::max(static_cast<double>(FLUSH_STEP),
                 bytes_per_second_ * std::chrono::duration<double>(LONGEST_FLUSH).count());
    return static_cast<double>(written - asked_at_) >= may_take;
}

bool FlushBehind::wrote(std::uint64_t written, const std::atomic<bool>* cancel) {
    std::unique_lock lock(mutex_);
    if (stopping_ || written - asked_at_ < FLUSH_STEP) {
        return true;
    }
    while (requested_) {
        if (!too_far_behind(written)) {
            return true;  // the next is asked for once this one has ended
        }
        if (!done_.wait_for(lock, CANCEL_POLL, [this] { return !requested_; }) &&
            cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            return false;
        }
    }
    if (!thread_.joinable()) {
        thread_ = spare_thread([this] { work(); });
        if (!thread_.joinable()) {
            stopping_ = true;
            return true;  // no thread: the flush at the end does it all
        }
    }
    asked_at_ = written;
    requested_ = true;
    lock.unlock();
    wanted_.notify_one();
    return true;
}

void FlushBehind::truncated(std::uint64_t size) {
    const std::lock_guard lock(mutex_);
    asked_at_ = std::min(asked_at_, size);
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
    std::uint64_t flushed = 0;
    for (;;) {
        wanted_.wait(lock, [this] { return requested_ || stopping_; });
        if (!requested_) {
            return;
        }
        const std::uint64_t upto = asked_at_;
        lock.unlock();
        const Clock::time_point start = Clock::now();
        const int result = retried(::fdatasync, file_);
        const int error = result == 0 ? 0 : errno;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        lock.lock();
        if (upto > flushed && seconds > 0) {
            // The slowest pace yet: a flush of pages the system had already
            // written back ends at once, and says nothing of the disk.
            const double pace = static_cast<double>(upto - flushed) / seconds;
            bytes_per_second_ = bytes_per_second_ == 0 ? pace : std::min(bytes_per_second_, pace);
        }
        flushed = upto;
        if (error_ == 0) {
            error_ = error;
        }
        requested_ = false;
        done_.notify_all();
    }
}

}  // namespace zuv

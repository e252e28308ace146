/*
 * Keeps one worker thread asleep on a condition variable until start() hands it bytes, hashes them
 * with the mutex released, then wakes wait(). The mutex guards the flags, the pending view and the
 * failure, but not the hash, which callers must leave alone between start() and wait().
 */
#include "run/background_hash.h"

#include <utility>

namespace zuv {

// thread_ is declared last, so the mutex, condition and flags exist before run() can touch them.
BackgroundHash::BackgroundHash(Sha256& sha) : sha_(sha), thread_([this] { run(); }) {}

BackgroundHash::~BackgroundHash() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundHash::start(ByteView bytes) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = bytes;
        busy_ = true;
    }
    changed_.notify_all();
}

void BackgroundHash::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    if (failure_) {
        // Emptied as it is thrown, so a later wait() does not report it again.
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void BackgroundHash::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return busy_ || stopping_; });
        if (stopping_) {
            return;
        }
        const ByteView bytes = pending_;
        lock.unlock();
        try {
            sha_.update(bytes);
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            busy_ = false;
            changed_.notify_all();
            continue;
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace zuv

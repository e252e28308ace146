// A file flushed to disk on a thread of its own while it is still being
// written. A flush persists what was written before it, so the flush at the
// end waits only for the bytes written since the last one, not for the whole
// file: most of the disk's work is done while the run decodes.
//
// A flush takes every byte not yet on disk, and a flush under way cannot be
// cut short: a run that ends without its output waits for it. So a flush is
// asked for only once the one before has ended, and the writer waits for
// that: no flush takes more than the bytes written during two, however slow
// the disk is.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zuv {

class FlushBehind {
  public:
    // `file`: a descriptor that outlives this object.
    explicit FlushBehind(int file) : file_(file) {}
    FlushBehind(const FlushBehind&) = delete;
    FlushBehind& operator=(const FlushBehind&) = delete;
    ~FlushBehind() { finish(); }

    // Waits for the flush asked for before, then asks for a flush of what
    // has been written so far. The wait is made in short polls, and false
    // is returned, asking for nothing, once `cancel` is set. The thread is
    // started at the first request, so a small file has none.
    bool request(const std::atomic<bool>* cancel);
    // Waits for the flush asked for, if any, and stops the thread; returns
    // the error number of the first flush that failed, 0 if none did. A
    // failed flush may not fail again, so this is the only report of it.
    int finish();

  private:
    void work();

    int file_;
    std::mutex mutex_;
    std::condition_variable wanted_;  // a flush is asked for, or the end
    std::condition_variable done_;    // the flush asked for has ended
    bool requested_ = false;          // asked for and not yet ended
    bool stopping_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace zuv

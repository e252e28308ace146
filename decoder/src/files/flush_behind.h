// A file flushed to disk on a thread of its own while it is still being
// written. A flush persists what was written before it, so the flush at the
// end waits only for the bytes written since the last one, not for the whole
// file: most of the disk's work is done while the run decodes.
#pragma once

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

    // Asks for a flush of what has been written so far; returns at once.
    // The thread is started at the first request, so a small file has none.
    void request();
    // Waits for the flush asked for, if any, and stops the thread; returns
    // the error number of the first flush that failed, 0 if none did. A
    // failed flush may not fail again, so this is the only report of it.
    int finish();

  private:
    void work();

    int file_;
    std::mutex mutex_;
    std::condition_variable wanted_;
    bool requested_ = false;
    bool stopping_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace zuv

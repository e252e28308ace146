// A file flushed to disk on a thread of its own while it is still being
// written. A flush persists what was written before it, so the flush at the
// end waits only for the bytes written since the last one, not for the whole
// file: most of the disk's work is done while the run decodes.
//
// A flush under way cannot be cut short: a run that ends without its output
// waits for it. So the writer goes on while a flush runs only as long as the
// next one, taking every byte written meanwhile, would end within
// LONGEST_FLUSH at the slowest pace a flush has gone; beyond that it waits
// for the flush under way. A fast disk never holds the writer up, and a slow one
// keeps every flush short.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "decoder_limits.h"

namespace zuv {

class FlushBehind {
  public:
    // `file`: a descriptor that outlives this object.
    explicit FlushBehind(int file) : file_(file) {}
    FlushBehind(const FlushBehind&) = delete;
    FlushBehind& operator=(const FlushBehind&) = delete;
    ~FlushBehind() { finish(); }

    // `written` bytes are in the file now. Asks for a flush of them once
    // STEP bytes have come since the last was asked for, if none is under
    // way or after waiting for it as the header says. The wait is made in
    // short polls, and false is returned, asking for nothing, once `cancel`
    // is set. The thread is started at the first flush, so a small file has
    // none.
    bool wrote(std::uint64_t written, const std::atomic<bool>* cancel);
    // The file was cut back to `size` bytes.
    void truncated(std::uint64_t size);
    // Waits for the flush asked for, if any, and stops the thread; returns
    // the error number of the first flush that failed, 0 if none did. A
    // failed flush may not fail again, so this is the only report of it.
    int finish();

  private:
    // Whether the next flush, taking what was written since the last was
    // asked for, would be too long to wait for.
    [[nodiscard]] bool too_far_behind(std::uint64_t written) const;
    void work();

    int file_;
    std::mutex mutex_;
    std::condition_variable wanted_;  // a flush is asked for, or the end
    std::condition_variable done_;    // the flush asked for has ended
    bool requested_ = false;          // asked for and not yet ended
    bool stopping_ = false;
    int error_ = 0;
    std::uint64_t asked_at_ = 0;   // bytes written when the last flush was asked for
    double bytes_per_second_ = 0;  // the slowest flush's pace; 0 before one has ended
    std::thread thread_;
};

}  // namespace zuv

// The one memory limit of a run.
//
// Decoded chunks do not count against it: they pass through buffers of a
// fixed size (the in-flight window of the pipeline) and go to the output
// file. What cannot be bounded that way is counted here, against one limit,
// half the machine's physical memory, shared by every thread of the run:
// - the archive, when it is no regular file (a pipe, a device) and is read
//   whole;
// - LZMA dictionaries, for as long as their stream is decoded.
// A compressed payload too large for the in-flight window is not among them:
// it is read a piece at a time as it is decoded.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace zuv {

// "N GiB" (or MiB, KiB, bytes): sizes in messages, in units a person reads.
std::string readable_size(std::uint64_t bytes);

class MemoryLimit {
  public:
    explicit MemoryLimit(std::uint64_t limit) : limit_(limit) {}

    [[nodiscard]] std::uint64_t limit() const { return limit_; }

    // Takes `n` bytes out of the limit for as long as the run's buffers
    // hold them, before any other thread takes memory; put_back() returns
    // them once every other thread is done. Nothing waits for them.
    void set_aside(std::uint64_t n);
    void put_back(std::uint64_t n);

    // Takes `n` bytes if they are free now. Fails while a wait_take() is
    // waiting, so that a waiter is never starved.
    bool try_take(std::uint64_t n);
    // Takes `n` bytes, waiting for other threads to give memory back; false
    // at once when `n` exceeds the limit. Only the thread that commits
    // records waits, and it holds nothing while it waits.
    bool wait_take(std::uint64_t n);
    void give_back(std::uint64_t n);

  private:
    std::uint64_t limit_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::uint64_t used_ = 0;
    unsigned waiting_ = 0;
};

}  // namespace zuv

// A SHA-256 fed on a thread of its own, so that the committing thread can
// write a large piece of a chunk while the piece is hashed: the hash covers
// the very bytes written, and the two run side by side.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "bytes.h"
#include "digest/sha256.h"

namespace zuv {

class BackgroundHash {
  public:
    // Throws std::system_error or std::bad_alloc when no thread can be
    // started.
    explicit BackgroundHash(Sha256& sha);
    BackgroundHash(const BackgroundHash&) = delete;
    BackgroundHash& operator=(const BackgroundHash&) = delete;
    ~BackgroundHash();

    // Starts feeding `bytes` to the SHA-256; they must stay as they are, and
    // the SHA-256 untouched, until wait() returns.
    void start(ByteView bytes);
    // Waits until the bytes are hashed; rethrows the hash's failure.
    void wait();

  private:
    void run();

    Sha256& sha_;
    std::mutex mutex_;
    std::condition_variable changed_;
    ByteView pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace zuv

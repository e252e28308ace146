// Where a run's thread waits once every chunk has passed, until the window
// has shown that the run is finishing and has handled every cancel pressed
// before: the output is never put in place while the window still offers
// "Cancel". A cancel opens it too, so that closing the window never waits
// on it.
#pragma once

#include <condition_variable>
#include <mutex>

namespace zuv::app {

class FinishingGate {
  public:
    // As a run starts: the next wait() blocks until open().
    void close();
    // Any thread.
    void open();
    // The run's thread.
    void wait();

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
};

}  // namespace zuv::app

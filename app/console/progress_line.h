// The line on a terminal that shows how far a run has got: share of the
// archive, bytes restored and speed, redrawn in place. Log lines printed to
// the same terminal first wipe it, so that none is printed behind it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <mutex>

#include "zuv/zuv.h"

namespace zuv::app {

class ProgressLine {
  public:
    // Shows on `terminal` (stderr).
    explicit ProgressLine(std::FILE* terminal) : terminal_(terminal) {}

    // From a run's progress hook, on any thread.
    void show(const Progress& progress);
    // Wipes the line, if shown, and calls `print` while no redraw can come
    // between.
    void print_over(const std::function<void()>& print);
    // A new run: the speed is measured from now.
    void start();
    // The run has ended: the line goes.
    void clear();

  private:
    void wipe();

    std::FILE* terminal_;
    std::mutex mutex_;
    std::size_t shown_ = 0;  // characters on the line now
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace zuv::app

// The newest progress report of a run. The decoder's threads overwrite it as
// often as they like; the GUI thread looks at it on its own schedule, so a
// fast run never floods the window with updates.
#pragma once

#include <mutex>
#include <optional>

#include "zuv/zuv.h"

namespace zuv::app {

class LatestProgress {
  public:
    // Any thread.
    void store(const Progress& progress);

    // The report stored since the last call, or nothing when none came.
    std::optional<Progress> take();

  private:
    std::mutex mutex_;
    std::optional<Progress> latest_;
};

}  // namespace zuv::app

/*
 * Holds one report under a mutex: store() overwrites it, take() empties it, so none is handed out
 * twice.
 */
#include "latest_progress.h"

#include <utility>

namespace zuv::app {

void LatestProgress::store(const Progress& progress) {
    const std::lock_guard lock(mutex_);
    latest_ = progress;
}

std::optional<Progress> LatestProgress::take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(latest_, std::nullopt);
}

}  // namespace zuv::app

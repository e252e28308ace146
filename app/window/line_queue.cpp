/*
 * Gathers lines in one locked array; take_all() swaps it for an empty one, so the next push()
 * returns true again.
 */
#include "line_queue.h"

namespace zuv::app {

bool LineQueue::push(std::string_view line) {
    const std::lock_guard lock(mutex_);
    const bool was_empty = lines_.isEmpty();
    lines_.append(line.data(), static_cast<qsizetype>(line.size()));
    lines_.append('\n');
    return was_empty;
}

QByteArray LineQueue::take_all() {
    QByteArray taken;
    const std::lock_guard lock(mutex_);
    taken.swap(lines_);
    return taken;
}

}  // namespace zuv::app

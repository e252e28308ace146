#include "line_queue.h"

#include <utility>

namespace zuv::app {

bool LineQueue::push(std::string_view line) {
    // Converted before taking the lock, so the GUI thread never waits on it.
    QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    const std::lock_guard lock(mutex_);
    lines_.append(std::move(text));
    return lines_.size() == 1;
}

QStringList LineQueue::take_all() {
    QStringList taken;
    const std::lock_guard lock(mutex_);
    taken.swap(lines_);
    return taken;
}

}  // namespace zuv::app

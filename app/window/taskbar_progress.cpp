#include "taskbar_progress.h"

#include <QWidget>
#include <algorithm>

namespace zuv::app {

TaskbarState taskbar_state(RunStage stage, const Progress& progress) {
    // The archive's size is the one total known for sure; an empty one
    // counts as a total of one byte, so the share is never 0 of 0.
    const std::uint64_t total = std::max<std::uint64_t>(progress.archive_size, 1);
    const std::uint64_t completed = std::min(progress.archive_decoded, total);
    switch (stage) {
        case RunStage::running:
            return {TaskbarMode::normal, completed, total};
        case RunStage::cancelling:
            return {TaskbarMode::paused, completed, total};
        case RunStage::failed:
            return {TaskbarMode::failed, completed, total};
        case RunStage::idle:
        case RunStage::succeeded:
            break;
    }
    return {};
}

TaskbarProgress::TaskbarProgress(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("taskbarProgress"));
}

void TaskbarProgress::clear() { show(RunStage::idle); }

void TaskbarProgress::show_running(bool running) {
    // A run's end is shown by show_failed() or show_succeeded(), just before.
    if (running) {
        progress_ = {};
        show(RunStage::running);
    }
}

void TaskbarProgress::show_progress(const Progress& progress) {
    progress_ = progress;
    show(stage_);
}

void TaskbarProgress::show_cancelling() { show(RunStage::cancelling); }

void TaskbarProgress::show_failed() { show(RunStage::failed); }

void TaskbarProgress::show_succeeded() { show(RunStage::succeeded); }

void TaskbarProgress::show(RunStage stage) {
    stage_ = stage;
    show_on_taskbar(window_, state());
}

}  // namespace zuv::app

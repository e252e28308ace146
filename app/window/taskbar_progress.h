// The window's runs on its taskbar button, as Windows shows long work: the
// share decoded during a run, kept in red when the run fails and in yellow
// while a cancel is honoured, and nothing once a run succeeds or at the next
// press. Other systems show nothing of it.
#pragma once

#include <QObject>
#include <cstdint>

#include "zuv/zuv.h"

class QWidget;

namespace zuv::app {

// Where the window's runs stand.
enum class RunStage : std::uint8_t { idle, running, cancelling, failed, succeeded };

// The states a taskbar button shows progress in.
enum class TaskbarMode : std::uint8_t { none, normal, paused, failed };

struct TaskbarState {
    TaskbarMode mode = TaskbarMode::none;
    std::uint64_t completed = 0;  // of `total`, which is never 0
    std::uint64_t total = 1;

    bool operator==(const TaskbarState&) const = default;
};

// What the taskbar button shows of a run at `stage`, `progress` being the
// run's latest report: the archive's bytes decoded of its size.
[[nodiscard]] TaskbarState taskbar_state(RunStage stage, const Progress& progress);

// Puts `state` on the taskbar button of `window`'s window, where the system
// has one; a taskbar out of reach is no error.
void show_on_taskbar(QWidget& window, TaskbarState state);

// Follows the window's runs and keeps its taskbar button up to date.
class TaskbarProgress : public QObject {
    Q_OBJECT
  public:
    explicit TaskbarProgress(QWidget& window);

    [[nodiscard]] TaskbarState state() const { return taskbar_state(stage_, progress_); }

    // A press of "Decompress": what an earlier run showed goes.
    void clear();
    void show_running(bool running);
    void show_progress(const Progress& progress);
    void show_cancelling();
    void show_failed();
    void show_succeeded();

  private:
    void show(RunStage stage);

    QWidget& window_;
    RunStage stage_ = RunStage::idle;
    Progress progress_;
};

}  // namespace zuv::app

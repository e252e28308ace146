// One press of "Decompress": checks the two paths, runs the decoder on a
// worker thread and reports the run as log lines, in the order and wording a
// run on the GUI thread would give, plus its progress. The GUI thread stays
// free to paint, so the window never looks hung during a long run, and a run
// can be cancelled while it goes on.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>

#include "finishing_gate.h"
#include "latest_progress.h"
#include "line_queue.h"
#include "press.h"
#include "zuv/zuv.h"

namespace zuv::app {

class RunController : public QObject {
    Q_OBJECT
  public:
    explicit RunController(DecompressFn decompress, QObject* parent = nullptr);
    // Cancels a run still going and waits for the decoder to stop, which it
    // does within a fraction of a second without writing the output.
    ~RunController() override;
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Handles a press of "Decompress" with the inputs' texts. Emits
    // running_changed(true) before the run starts; must not be called again
    // until running_changed(false).
    void decompress(const QString& in_text, const QString& out_text);

    // Asks the running decoder to stop; the run then ends as usual, with the
    // decoder's cancellation error as its closing line. After finishing(), a
    // cancel still stops the run until let_finish(), and after that comes too
    // late.
    void cancel();
    // After finishing(): the run may put the output in place.
    void let_finish();

    // The log panel could not take a line for want of memory: the run fails
    // with the memory error at its next line, or before its output is put
    // in place, so that no output is put in place without its log.
    void log_refused() { log_refused_ = true; }

    [[nodiscard]] bool is_running() const { return running_; }

  signals:
    // One or more log lines, separated by '\n'.
    void lines_written(const QString& text);
    // True as a run starts; false once its closing line has been written.
    void running_changed(bool running);
    // The decoder's latest report, twice a second (the same again when no
    // new one came), the first as soon as the first lines are written.
    void progress_changed(const zuv::Progress& progress);
    // Every chunk has passed, and the lines logged before have been written:
    // the run waits, before it puts the output in place, until let_finish()
    // or cancel().
    void finishing();
    // Just before running_changed(false), when the run restored its file.
    void succeeded(const QString& out_path);
    // Just before running_changed(false), when the run failed: why.
    void failed(zuv::ErrorKind kind);
    // The closing line of a press of "Decompress" ("SUCCESS!" and the path,
    // or an "ERROR:" line, a refused path's too): after running_changed(false)
    // when a run took place.
    void ended(const QString& closing_lines);
    // From the worker: log lines wait in the queue. The controller's own
    // queued wake-up; the window has no use for it.
    void lines_queued();

  private:
    // On the run's thread.
    void throw_if_log_refused() const;
    void drain_log();
    void show_progress();
    void finish_run();

    DecompressFn decompress_;
    LineQueue queue_;
    LatestProgress progress_;
    FinishingGate finishing_gate_;
    std::atomic<bool> cancel_requested_ = false;
    std::atomic<bool> log_refused_ = false;
    QFutureWatcher<PressOutcome> watcher_;
    QTimer progress_timer_;
    QString out_path_;
    bool running_ = false;
    bool progress_shown_ = false;  // in this run
    Progress latest_progress_;
};

}  // namespace zuv::app

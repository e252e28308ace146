#include "run_controller.h"

#include <QtConcurrent/QtConcurrentRun>
#include <new>
#include <utility>

#include "path_rules.h"
#include "qt_handover.h"

namespace zuv::app {
namespace {

// Twice a second: the bar still moves steadily, and each move is an event
// a screen reader must take in beside the log's.
constexpr int PROGRESS_INTERVAL_MS = 500;

}  // namespace

RunController::RunController(DecompressFn decompress, QObject* parent)
    : QObject(parent), decompress_(std::move(decompress)) {
    progress_timer_.setInterval(PROGRESS_INTERVAL_MS);
    connect(&progress_timer_, &QTimer::timeout, this, &RunController::show_progress);
    connect(&watcher_, &QFutureWatcher<PressOutcome>::finished, this, &RunController::finish_run);
    connect(this, &RunController::lines_queued, this, &RunController::drain_log,
            Qt::QueuedConnection);
}

RunController::~RunController() {
    cancel();
    watcher_.waitForFinished();
}

void RunController::decompress(const QString& in_text, const QString& out_text) {
    // A window has no working directory the user chose: a relative output is
    // meant beside the archive.
    const Press press(in_text.toStdString(), out_text.toStdString(),
                      {.relative_to_archive = true, .to_path = to_fs_path});
    if (const auto& refusal = press.refusal()) {
        const QString closing_line = QString::fromStdString(refusal->closing_lines);
        emit lines_written(closing_line);
        emit ended(closing_line);
        return;
    }
    running_ = true;
    cancel_requested_ = false;
    log_refused_ = false;
    finishing_gate_.close();
    progress_shown_ = false;
    static_cast<void>(progress_.take());  // an earlier run's last report
    emit running_changed(true);
    out_path_ = QString::fromStdString(press.out_path());
    emit lines_written(QString::fromStdString(press.opening_line()));

    // A line wakes the GUI thread at once, so the panel never lags behind the
    // decoder; lines that come while the wake-up is pending join its batch.
    const LogSink log = [this](std::string_view line) {
        throw_if_log_refused();
        if (queue_.push(line)) {
            emit lines_queued();
        }
    };
    // The output waits for the window: it is put in place only once the
    // window no longer offers "Cancel".
    const auto wait_for_window = [this] {
        throw_if_log_refused();
        QMetaObject::invokeMethod(
            this,
            [this] {
                drain_log();
                emit finishing();
            },
            Qt::QueuedConnection);
        finishing_gate_.wait();
    };
    const RunHooks hooks{[this](const Progress& progress) { progress_.store(progress); },
                         &cancel_requested_, wait_for_window};
    // The press turns every failure into its outcome: no exception reaches Qt.
    auto run = [this, decompress = decompress_, press, log, hooks] {
        taken_over(this);
        PressOutcome outcome = press.run(decompress, log, hooks);
        handed_over(this);
        return outcome;
    };
    handed_over(this);
    watcher_.setFuture(QtConcurrent::run(std::move(run)));
    progress_timer_.start();
}

void RunController::cancel() {
    cancel_requested_ = true;
    finishing_gate_.open();
}

void RunController::let_finish() { finishing_gate_.open(); }

void RunController::throw_if_log_refused() const {
    if (log_refused_) {
        throw OutOfMemoryError();
    }
}

void RunController::drain_log() {
    if (QByteArray lines = queue_.take_all(); !lines.isEmpty()) {
        lines.chop(1);  // the last line's '\n'
        QString text;
        try {
            text = QString::fromUtf8(lines);
        } catch (const std::bad_alloc&) {
            log_refused();  // the lines are lost: so is the run
            return;
        }
        emit lines_written(text);
    }
    // The bar speaks as soon as the log does, not half a second later.
    if (!progress_shown_) {
        show_progress();
    }
}

void RunController::show_progress() {
    if (const auto progress = progress_.take()) {
        latest_progress_ = *progress;
        progress_shown_ = true;
    }
    // Again when nothing new came: the time gone still moves on.
    if (progress_shown_) {
        emit progress_changed(latest_progress_);
    }
}

void RunController::finish_run() {
    progress_timer_.stop();
    taken_over(this);
    drain_log();
    const PressOutcome outcome = watcher_.result();
    const QString closing_lines = QString::fromStdString(outcome.closing_lines);
    emit lines_written(closing_lines);
    running_ = false;
    if (outcome.kind) {
        emit failed(*outcome.kind);
    } else {
        emit succeeded(out_path_);
    }
    emit running_changed(false);
    emit ended(closing_lines);
}

}  // namespace zuv::app

#include "run_controller.h"

#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <utility>

#include "path_rules.h"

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
    connect(&watcher_, &QFutureWatcher<Outcome>::finished, this, &RunController::finish_run);
    connect(this, &RunController::lines_queued, this, &RunController::drain_log,
            Qt::QueuedConnection);
}

RunController::~RunController() {
    cancel();
    watcher_.waitForFinished();
}

void RunController::decompress(const QString& in_text, const QString& out_text) {
    const std::string in_path(without_quotes(in_text.toStdString()));
    const std::string out_path(without_quotes(out_text.toStdString()));
    if (const auto refusal = path_refusal(in_path, out_path)) {
        const QString closing_line = QString::fromStdString(*refusal);
        emit lines_written(closing_line);
        emit ended(closing_line);
        return;
    }
    running_ = true;
    cancel_requested_ = false;
    emit running_changed(true);
    // A window has no working directory the user chose: a relative output is
    // meant beside the archive.
    out_path_ = QString::fromStdString(full_output_path(with_exe_extension(out_path), in_path));
    emit lines_written(QString::fromStdString(saving_line(out_path_.toStdString())));

    // A line wakes the GUI thread at once, so the panel never lags behind the
    // decoder; lines that come while the wake-up is pending join its batch.
    const LogSink log = [this](std::string_view line) {
        if (queue_.push(line)) {
            emit lines_queued();
        }
    };
    const RunHooks hooks{[this](const Progress& progress) { progress_.store(progress); },
                         &cancel_requested_, [this] { emit finishing(); }};
    // Everything that can throw, the path conversion included, runs inside
    // the worker's try block: no exception reaches Qt.
    auto run = [decompress = decompress_, in_path, out_path = out_path_.toStdString(), log,
                hooks]() -> Outcome {
        try {
            decompress(to_fs_path(in_path), to_fs_path(out_path), log, hooks);
            return std::nullopt;
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("An unexpected error stopped the run.");
        }
    };
    watcher_.setFuture(QtConcurrent::run(std::move(run)));
    progress_timer_.start();
}

void RunController::cancel() { cancel_requested_ = true; }

void RunController::drain_log() {
    if (QByteArray lines = queue_.take_all(); !lines.isEmpty()) {
        lines.chop(1);  // the last line's '\n'
        emit lines_written(QString::fromUtf8(lines));
    }
}

void RunController::show_progress() {
    if (const auto progress = progress_.take()) {
        emit progress_changed(*progress);
    }
}

void RunController::finish_run() {
    progress_timer_.stop();
    drain_log();
    const Outcome failure = watcher_.result();
    const QString closing_lines = QString::fromStdString(
        failure ? error_line(failure->toStdString()) : success_message(out_path_.toStdString()));
    emit lines_written(closing_lines);
    running_ = false;
    if (!failure) {
        emit succeeded(out_path_);
    }
    emit running_changed(false);
    emit ended(closing_lines);
}

}  // namespace zuv::app

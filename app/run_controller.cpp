#include "run_controller.h"

#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <utility>

#include "path_rules.h"

namespace zuv::app {
namespace {

// Often enough to look live, seldom enough that a chatty run does not flood
// the GUI thread with repaints.
constexpr int DRAIN_INTERVAL_MS = 50;

}  // namespace

RunController::RunController(DecompressFn decompress, QObject* parent)
    : QObject(parent), decompress_(std::move(decompress)) {
    drain_timer_.setInterval(DRAIN_INTERVAL_MS);
    connect(&drain_timer_, &QTimer::timeout, this, &RunController::drain_log);
    connect(&watcher_, &QFutureWatcher<Outcome>::finished, this, &RunController::finish_run);
}

RunController::~RunController() { watcher_.waitForFinished(); }

void RunController::decompress(const QString& in_text, const QString& out_text) {
    if (const QString refusal = path_refusal(in_text, out_text); !refusal.isNull()) {
        emit lines_written(refusal);
        return;
    }
    running_ = true;
    emit running_changed(true);
    out_path_ = with_exe_extension(out_text);
    emit lines_written(QStringLiteral("Saving output to: ") + out_path_);

    // Everything that can throw, the path conversion included, runs inside
    // the worker's try block: no exception reaches Qt.
    auto run = [decompress = decompress_, in_path = in_text, out_path = out_path_,
                queue = &queue_]() -> Outcome {
        try {
            decompress(to_fs_path(in_path), to_fs_path(out_path),
                       [queue](std::string_view line) { queue->push(line); });
            return std::nullopt;
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("An unexpected error stopped the run.");
        }
    };
    watcher_.setFuture(QtConcurrent::run(std::move(run)));
    drain_timer_.start();
}

void RunController::drain_log() {
    if (const QStringList lines = queue_.take_all(); !lines.isEmpty()) {
        emit lines_written(lines.join(QLatin1Char('\n')));
    }
}

void RunController::finish_run() {
    drain_timer_.stop();
    drain_log();
    const Outcome failure = watcher_.result();
    emit lines_written(failure ? QStringLiteral("ERROR: ") + *failure
                               : QStringLiteral("SUCCESS! Saved to:\n") + out_path_);
    running_ = false;
    emit running_changed(false);
}

}  // namespace zuv::app

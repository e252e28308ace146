// One press of "Decompress": checks the two paths, runs the decoder on a
// worker thread and reports the run as log lines, in the order and wording a
// run on the GUI thread would give. The GUI thread stays free to paint, so the
// window never looks hung during a long run.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "line_queue.h"
#include "zuv/zuv.h"

namespace zuv::app {

// The decoder's entry point; tests put a stand-in here.
using DecompressFn = std::function<void(const std::filesystem::path& in_path,
                                        const std::filesystem::path& out_path, const LogSink& log)>;

class RunController : public QObject {
    Q_OBJECT
  public:
    explicit RunController(DecompressFn decompress, QObject* parent = nullptr);
    // Waits for a run still going: a run is never abandoned half-way.
    ~RunController() override;
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Handles a press of "Decompress" with the inputs' texts. Emits
    // running_changed(true) before the run starts; must not be called again
    // until running_changed(false).
    void decompress(const QString& in_text, const QString& out_text);

    [[nodiscard]] bool is_running() const { return running_; }

  signals:
    // One or more log lines, separated by '\n'.
    void lines_written(const QString& text);
    // True as a run starts; false once its closing line has been written.
    void running_changed(bool running);

  private:
    // The failure's text, or nothing when the run succeeded.
    using Outcome = std::optional<QString>;

    void drain_log();
    void finish_run();

    DecompressFn decompress_;
    LineQueue queue_;
    QFutureWatcher<Outcome> watcher_;
    QTimer drain_timer_;
    QString out_path_;
    bool running_ = false;
};

}  // namespace zuv::app

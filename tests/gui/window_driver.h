// The shown window as the GUI tests drive it: its widgets found the way the
// program names them, typing, runs, and decoder stand-ins that hold a run
// open.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <memory>
#include <semaphore>
#include <vector>

#include "log_panel.h"
#include "main_window.h"
#include "zuv_encoder.h"

namespace zuv::app::testing {

QString text_of(const std::filesystem::path& path);
void write_file(const QString& path, const Bytes& bytes);
Bytes read_file(const QString& path);

// Types `text` key by key. QTest maps only ASCII to keys, so other characters
// arrive as key events that carry just their text, as a keyboard layout
// beyond ASCII delivers them.
void type_into(QWidget* input, const QString& text);

// Past the double-click interval of the press that started the run, within
// which a second press is a habit and not a cancel.
void wait_double_click_interval();

// A label's text as shown: the mnemonic marker is drawn as an underline.
QString shown_text(const QLabel& label);

// The full path the window writes for a relative output typed beside a
// relative archive: from the working directory, in the system's own form.
inline QString full_path(const QString& relative) {
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(relative));
}

inline const QString SUCCESS = QStringLiteral("SUCCESS! Saved to:\n");
inline const QString CANCELLED = QStringLiteral("ERROR: Cancelled; the output was not written.");

// An archive of one 3-byte chunk, "abc", and an old file at the output path.
struct OldOutput {
    QTemporaryDir dir;
    QString archive = dir.filePath("in.zuv");
    QString out_path = dir.filePath("out.exe");
    OldOutput();
    [[nodiscard]] bool untouched() const;
    [[nodiscard]] bool restored() const;
};

class HeldRun;

class Window {
  public:
    explicit Window(DecompressFn decompress = decompress_zuv, Desktop desktop = {});

    // Shown, exposed, active, and every widget found.
    [[nodiscard]] bool ready() const;

    // Replaces the inputs' texts by typing.
    void type_paths(const QString& in_text, const QString& out_text);
    // Types the paths, then clicks "Decompress" as a user who means a new
    // run: after the double-click interval from the last run's end, within
    // which a press is taken as meant for "Cancel".
    void press_decompress(const QString& in_text, const QString& out_text);
    // Presses "Decompress" with "a.zuv" and "b" and waits until the held
    // stand-in is inside its run.
    bool start_held(const HeldRun& held);
    // Presses "Decompress" and waits for the run, if one started, to end.
    bool run(const QString& in_text, const QString& out_text);
    // Clicks "Cancel" as a user who means it: after the double-click
    // interval, within which a press is taken for a double-click's second.
    void press_cancel();
    // Waits until no run is going.
    bool wait_idle();
    // Waits out the double-click interval from the moment a run was last
    // seen ending.
    void wait_after_run();
    [[nodiscard]] bool running() const;

    [[nodiscard]] QString log_text() const { return log->text(); }
    [[nodiscard]] std::vector<QWidget*> path_inputs() const {
        return {in, out, in_browse, out_browse};
    }
    [[nodiscard]] QLabel* label_reading(const QString& shown) const;

    MainWindow window_;
    QLineEdit* in = window_.findChild<QLineEdit*>(QStringLiteral("-IN-"));
    QLineEdit* out = window_.findChild<QLineEdit*>(QStringLiteral("-OUT-"));
    QPushButton* in_browse = window_.findChild<QPushButton*>(QStringLiteral("inputBrowseButton"));
    QPushButton* out_browse = window_.findChild<QPushButton*>(QStringLiteral("outputBrowseButton"));
    QPushButton* decompress_button =
        window_.findChild<QPushButton*>(QStringLiteral("decompressButton"));
    QPushButton* show_folder =
        window_.findChild<QPushButton*>(QStringLiteral("showInFolderButton"));
    LogPanel* log = window_.findChild<LogPanel*>(QStringLiteral("-LOG-"));
    QProgressBar* progress = window_.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    QLabel* progress_details = window_.findChild<QLabel*>(QStringLiteral("progressDetails"));

  private:
    bool shown_ = false;
    QElapsedTimer idle_since_;
};

// A decoder stand-in that logs one line, reports `progress` if given, and
// then holds the run open until release() or until the run is cancelled,
// which it honours as the decoder does. With `finishing` it first says that
// the output is being put in place, and from then on, as the decoder, lets
// a cancel pass unheeded. It gives up waiting after a while, so a failed
// check cannot hang the suite.
class HeldRun {
  public:
    [[nodiscard]] DecompressFn decompress(std::vector<Progress> progress = {},
                                          bool finishing = false) const;
    void release() { state_->gate.release(); }
    // True once the stand-in has logged its line and reported its progress.
    [[nodiscard]] bool started() const { return state_->started; }
    [[nodiscard]] bool saw_cancel() const { return state_->saw_cancel; }

  private:
    struct State {
        std::binary_semaphore gate{0};
        std::atomic<bool> started = false;
        std::atomic<bool> saw_cancel = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zuv::app::testing

// The program's one window. It lays out the five rows and wires the widgets
// to the run controller; what a press of "Decompress" does lives there.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "file_dialogs.h"
#include "file_manager.h"
#include "run_controller.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;

namespace zuv::app {

class LogPanel;
class RunProgressView;
class TaskbarProgress;

// The window's ways out to the desktop; tests put stand-ins here.
struct Desktop {
    ChoosePath choose_path = choose_with_file_dialog;
    std::function<void(const QString& file, QObject* context,
                       const std::function<void(const QString& reason)>& failed)>
        show_in_folder = show_in_file_manager;
};

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(DecompressFn decompress = decompress_zuv, Desktop desktop = {},
                        QWidget* parent = nullptr);

    // From the press that starts a run until its closing line; screen
    // readers are told the window is busy meanwhile.
    [[nodiscard]] bool is_running() const { return controller_.is_running(); }

    // Puts `path` into the archive field, as a user would type it.
    void set_archive_path(const QString& path);

    // "Restore here": fills both fields, the archive made absolute and the
    // output beside it, and starts the run as "Decompress" does. Where the
    // output already stands it asks first; "No" starts nothing and leaves
    // the focus in the output field, for another name. Not during a run.
    void restore_here(const QString& archive);

  protected:
    // Closing during a run cancels it and closes at once: the decoder stops
    // within a fraction of a second and writes nothing. Once the output is
    // being put in place the run ends as it would have anyway.
    void closeEvent(QCloseEvent* event) override;

  private:
    // Where a run stands, as the button shows it.
    enum class Stage : std::uint8_t {
        idle,
        running,     // "Cancel"
        finishing,   // "Finishing…", while the presses made before are handled
        cancelling,  // a cancel is honoured
        in_place,    // the output is being put in place: too late to cancel
    };

    struct PathRow {
        QLineEdit* input;
        QPushButton* browse;
    };

    // Adds a caption (with its mnemonic), a path input with object name `key`
    // and its browse button as row `row` of `grid`.
    PathRow add_path_row(QGridLayout& grid, int row, const QString& caption, const QString& key,
                         const QString& browse_name);
    void create_heading(QGridLayout& grid);
    void create_archive_row(QGridLayout& grid);
    void create_output_row(QGridLayout& grid);
    void create_button_row(QGridLayout& grid);
    void create_log(QGridLayout& grid);
    void set_tab_order();
    void accept_drops();
    void connect_path_rows();
    void connect_button_row();
    void connect_run();
    void create_taskbar();

    void note_press();
    void decompress_or_cancel();
    void start_run();
    [[nodiscard]] bool may_replace(const QString& out_path);
    void cancel_run();
    void show_too_late();
    void browse_for_archive();
    void browse_for_output();
    void show_running(bool running);
    void show_finishing();
    // Lets the run put its output in place once every press made while
    // "Cancel" showed has been handled, a button held down included.
    void let_finish_after_pending_presses();
    void offer_folder_of(const QString& out_path);
    void offer_hint_for(ErrorKind failure);
    void open_output_folder();

    RunController controller_;
    Desktop desktop_;
    PathRow in_row_{};
    PathRow out_row_{};
    QPushButton* decompress_button_ = nullptr;
    RunProgressView* progress_view_ = nullptr;
    QPushButton* show_folder_button_ = nullptr;
    QLabel* failure_hint_ = nullptr;
    QLabel* too_late_note_ = nullptr;
    TaskbarProgress* taskbar_ = nullptr;
    QShortcut* cancel_shortcut_ = nullptr;
    LogPanel* log_ = nullptr;
    QString last_archive_folder_;
    QString output_file_;
    // Where the focus was as the run started: it goes back there after.
    QPointer<QWidget> focus_before_run_;
    QElapsedTimer start_pressed_;  // by a press that started a run, or was refused
    QElapsedTimer run_ended_;
    QElapsedTimer folder_shown_;  // by the latest press of "Show in folder"
    Stage stage_ = Stage::idle;
    bool last_run_in_place_ = false;  // the last run got as far as putting its output in place
    // The button's latest press came during a run, or just after one: it
    // was meant for "Cancel".
    bool press_meant_cancel_ = false;
};

}  // namespace zuv::app

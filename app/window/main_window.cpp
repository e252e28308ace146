#include "main_window.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QTimer>
#include <array>
#include <utility>

#include "heading.h"
#include "log_panel.h"
#include "outcome_announcement.h"
#include "path_drop_filter.h"
#include "path_rules.h"
#include "press.h"
#include "run_progress_view.h"
#include "second_click_shield.h"
#include "taskbar_progress.h"

namespace zuv::app {
namespace {

// The window's rows, top to bottom.
enum Row : std::uint8_t { HEADING_ROW, ARCHIVE_ROW, OUTPUT_ROW, BUTTON_ROW, LOG_ROW };

constexpr int BUTTON_WIDTH_IN_CHARACTERS = 12;
// A press held on the button is looked at this often: soon enough that the
// run ends as the press is released.
constexpr int HELD_PRESS_POLL_MS = 10;

// Sizes `button` for a caption area of 12 characters by one line, plus
// whatever frame the style draws around it.
void size_in_characters(QPushButton& button) {
    const QFontMetrics metrics(button.font());
    QStyleOptionButton option;
    option.initFrom(&button);
    const QSize text_area(metrics.horizontalAdvance(QLatin1Char('0')) * BUTTON_WIDTH_IN_CHARACTERS,
                          metrics.height());
    button.setFixedSize(
        button.style()->sizeFromContents(QStyle::CT_PushButton, &option, text_area, &button));
}

// Hidden, but keeping its place, so the row does not shift as it comes and goes.
void hide_keeping_space(QWidget& widget) {
    QSizePolicy keep_space = widget.sizePolicy();
    keep_space.setRetainSizeWhenHidden(true);
    widget.setSizePolicy(keep_space);
    widget.hide();
}

// Within the system's double-click interval of `since`.
bool within_double_click(const QElapsedTimer& since) {
    return since.isValid() &&
           since.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool is_archive(const QString& path) { return is_archive_path(path.toStdString()); }

QString archive_refusal(const QString& path) {
    return is_archive(path) ? QString() : MainWindow::tr("Only a .zuv file can be dropped here.");
}

// A folder cannot be written, and an archive is no program to restore.
QString output_refusal(const QString& path) {
    if (QFileInfo(path).isDir()) {
        return MainWindow::tr("A folder cannot be the output; please drop a file.");
    }
    if (is_archive(path)) {
        return MainWindow::tr("This is an archive; please drop it on the archive field.");
    }
    return {};
}

// Screen readers announce the window as a window, not as a pane in one, busy
// while a run goes on.
class AccessibleWindow : public QAccessibleWidget {
  public:
    explicit AccessibleWindow(MainWindow* window)
        : QAccessibleWidget(window, QAccessible::Window) {}

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = static_cast<const MainWindow*>(widget())->is_running();
        return state;
    }
};

// The window, and its heading as a heading rather than as plain text.
QAccessibleInterface* accessible_window(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(MainWindow::staticMetaObject.className())) {
        return new AccessibleWindow(static_cast<MainWindow*>(object));
    }
    if (class_name == QLatin1String(Heading::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Heading);
    }
    return nullptr;
}

// Once for all windows: Qt keeps every factory installed.
void know_accessible_window() {
    static const bool accessible_window_known = [] {
        QAccessible::installFactory(accessible_window);
        return true;
    }();
    static_cast<void>(accessible_window_known);
}

}  // namespace

MainWindow::MainWindow(DecompressFn decompress, Desktop desktop, QWidget* parent)
    : QWidget(parent), controller_(std::move(decompress)), desktop_(std::move(desktop)) {
    know_accessible_window();
    setWindowTitle(tr("ZUV Decompressor"));
    auto* grid = new QGridLayout(this);
    create_heading(*grid);
    create_archive_row(*grid);
    create_output_row(*grid);
    create_button_row(*grid);
    create_log(*grid);
    set_tab_order();
    accept_drops();
    connect_path_rows();
    connect_button_row();
    connect_run();
    create_taskbar();
}

void MainWindow::create_heading(QGridLayout& grid) {
    auto* heading = new Heading(tr("Mavrel ZUV Decompressor"), this);
    heading->setFont(QFont(QStringLiteral("Arial"), 16));
    grid.addWidget(heading, HEADING_ROW, 0, 1, 3);
}

void MainWindow::create_archive_row(QGridLayout& grid) {
    in_row_ = add_path_row(grid, ARCHIVE_ROW, tr("&Select .zuv file:"), QStringLiteral("-IN-"),
                           QStringLiteral("inputBrowseButton"));
    in_row_.browse->setAccessibleName(tr("Browse for the .zuv archive"));
}

void MainWindow::create_output_row(QGridLayout& grid) {
    out_row_ = add_path_row(grid, OUTPUT_ROW, tr("Save &output .exe:"), QStringLiteral("-OUT-"),
                            QStringLiteral("outputBrowseButton"));
    out_row_.browse->setAccessibleName(tr("Browse for the output .exe"));
}

// Of the room to spare, the log takes the height and the path fields the width.
void MainWindow::create_log(QGridLayout& grid) {
    log_ = new LogPanel(this);
    grid.addWidget(log_, LOG_ROW, 0, 1, 3);
    grid.setColumnStretch(1, 1);
    grid.setRowStretch(LOG_ROW, 1);
}

// A dropped archive counts wherever it lands but on the output field.
void MainWindow::accept_drops() {
    new PathDropFilter(this, in_row_.input, archive_refusal);
    new PathDropFilter(in_row_.input, in_row_.input, archive_refusal);
    new PathDropFilter(out_row_.input, out_row_.input, output_refusal);
}

void MainWindow::connect_path_rows() {
    connect(in_row_.browse, &QPushButton::clicked, this, &MainWindow::browse_for_archive);
    connect(out_row_.browse, &QPushButton::clicked, this, &MainWindow::browse_for_output);
    // Enter in either field starts a run, as "Decompress" does in any
    // dialog. Never meant for "Cancel": the fields are locked during a run.
    for (const QLineEdit* input : {in_row_.input, out_row_.input}) {
        connect(input, &QLineEdit::returnPressed, this, [this] {
            if (stage_ == Stage::idle) {
                start_run();
            }
        });
    }
}

void MainWindow::connect_button_row() {
    connect(decompress_button_, &QPushButton::pressed, this, &MainWindow::note_press);
    connect(decompress_button_, &QPushButton::clicked, this, &MainWindow::decompress_or_cancel);
    connect(show_folder_button_, &QPushButton::clicked, this, &MainWindow::open_output_folder);
    // Escape outside a run does nothing, but just after one it is told that
    // it came too late.
    cancel_shortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel_shortcut_, &QShortcut::activated, this, &MainWindow::cancel_run);
}

void MainWindow::connect_run() {
    connect(&controller_, &RunController::lines_written, log_, &LogPanel::write);
    connect(log_, &LogPanel::text_refused, &controller_, &RunController::log_refused);
    connect(&controller_, &RunController::running_changed, this, &MainWindow::show_running);
    connect(&controller_, &RunController::progress_changed, progress_view_,
            &RunProgressView::show_progress);
    connect(&controller_, &RunController::succeeded, this, &MainWindow::offer_folder_of);
    connect(&controller_, &RunController::failed, this, &MainWindow::offer_hint_for);
    connect(&controller_, &RunController::finishing, this, &MainWindow::show_finishing);
    connect(&controller_, &RunController::ended, this,
            [this](const QString& closing_lines) { announce_outcome(*this, closing_lines); });
}

void MainWindow::create_taskbar() {
    taskbar_ = new TaskbarProgress(*this);
    connect(&controller_, &RunController::running_changed, taskbar_,
            &TaskbarProgress::show_running);
    connect(&controller_, &RunController::progress_changed, taskbar_,
            &TaskbarProgress::show_progress);
    connect(&controller_, &RunController::failed, taskbar_, &TaskbarProgress::show_failed);
    connect(&controller_, &RunController::succeeded, taskbar_, &TaskbarProgress::show_succeeded);
}

MainWindow::PathRow MainWindow::add_path_row(QGridLayout& grid, int row, const QString& caption,
                                             const QString& key, const QString& browse_name) {
    const PathRow path_row{new QLineEdit(this), new QPushButton(tr("Browse..."), this)};
    path_row.input->setObjectName(key);
    path_row.browse->setObjectName(browse_name);
    path_row.browse->setAutoDefault(true);
    auto* label = new QLabel(caption, this);
    label->setBuddy(path_row.input);
    grid.addWidget(label, row, 0);
    grid.addWidget(path_row.input, row, 1);
    grid.addWidget(path_row.browse, row, 2);
    return path_row;
}

void MainWindow::create_button_row(QGridLayout& grid) {
    // Auto-default: Return and Enter press a focused button, not just Space.
    decompress_button_ = new QPushButton(tr("Decompress"), this);
    decompress_button_->setObjectName(QStringLiteral("decompressButton"));
    decompress_button_->setAutoDefault(true);
    size_in_characters(*decompress_button_);
    progress_view_ = new RunProgressView(this);
    hide_keeping_space(*progress_view_);
    show_folder_button_ = new QPushButton(tr("Show in folder"), this);
    show_folder_button_->setObjectName(QStringLiteral("showInFolderButton"));
    show_folder_button_->setAutoDefault(true);
    hide_keeping_space(*show_folder_button_);
    failure_hint_ = new QLabel(tr("Free some disk space and try again."), this);
    failure_hint_->setObjectName(QStringLiteral("failureHint"));
    hide_keeping_space(*failure_hint_);
    too_late_note_ = new QLabel(tr("Too late to cancel: the file is being put in place."), this);
    too_late_note_->setObjectName(QStringLiteral("tooLateNote"));
    hide_keeping_space(*too_late_note_);

    // The progress (during a run), a hint (after a failure the user can
    // mend) and the note of a cancel that came too late (which takes the
    // progress's place) share one place, beside "Show in folder" (after a
    // success). The place keeps its size whichever of them is there, so the
    // window never widens.
    auto* shared_place = new QGridLayout;
    shared_place->addWidget(progress_view_, 0, 0, 1, 2);
    shared_place->addWidget(show_folder_button_, 0, 1, Qt::AlignRight);
    shared_place->addWidget(failure_hint_, 0, 0, 1, 2);
    shared_place->addWidget(too_late_note_, 0, 0);
    shared_place->setColumnStretch(0, 1);
    auto* button_row = new QHBoxLayout;
    button_row->addWidget(decompress_button_);
    button_row->addLayout(shared_place, 1);
    grid.addLayout(button_row, BUTTON_ROW, 0, 1, 3);
}

void MainWindow::set_tab_order() {
    const std::array<QWidget*, 7> order{in_row_.input,
                                        in_row_.browse,
                                        out_row_.input,
                                        out_row_.browse,
                                        decompress_button_,
                                        show_folder_button_,
                                        log_};
    for (std::size_t i = 1; i < order.size(); ++i) {
        setTabOrder(order.at(i - 1), order.at(i));
    }
}

void MainWindow::set_archive_path(const QString& path) { in_row_.input->setText(path); }

void MainWindow::restore_here(const QString& archive) {
    // The system's full path, so that a share or a "\\?\" path keeps its form.
    const QString in_path = QString::fromStdString(full_path_of(archive.toStdString()));
    const QString out_path = QString::fromStdString(restore_here_output(in_path.toStdString()));
    in_row_.input->setText(in_path);
    out_row_.input->setText(out_path);
    if (!may_replace(out_path)) {
        // Taken back, not awaited: with no window manager to hand it back
        // as the question closes, the keyboard would reach nothing.
        activateWindow();
        out_row_.input->setFocus(Qt::OtherFocusReason);
        return;
    }
    start_run();
}

// Asks before replacing a file, as Explorer does; the save dialog asks in the
// usual flow, so only "Restore here" needs this.
bool MainWindow::may_replace(const QString& out_path) {
    const QFileInfo output(out_path);
    // A link to nothing counts: the run would replace the link.
    if (!output.exists() && !output.isSymLink()) {
        return true;
    }
    QMessageBox question(QMessageBox::Question, windowTitle(),
                         tr("Replace the file “%1”?").arg(output.fileName()),
                         QMessageBox::Yes | QMessageBox::No, this);
    // A name on Linux may hold anything, markup too.
    question.setTextFormat(Qt::PlainText);
    question.setDefaultButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

void MainWindow::note_press() {
    press_meant_cancel_ = stage_ != Stage::idle || within_double_click(run_ended_);
}

void MainWindow::decompress_or_cancel() {
    const bool meant_cancel = std::exchange(press_meant_cancel_, false);
    // The second click of a double-click, or Space pressed twice, is a habit
    // and not a cancel: within the system's double-click interval of the
    // press that started the run it does nothing. Escape cancels at once.
    if (within_double_click(start_pressed_)) {
        return;
    }
    if (stage_ != Stage::idle) {
        cancel_run();
        return;
    }
    // A press meant for "Cancel" never starts another run, however late it
    // comes.
    if (meant_cancel) {
        if (last_run_in_place_) {
            show_too_late();
        }
        return;
    }
    // A press that is refused (no output chosen) is guarded too: its
    // double-click says so once.
    start_pressed_.start();
    start_run();
}

void MainWindow::start_run() {
    failure_hint_->hide();
    too_late_note_->hide();
    taskbar_->clear();
    controller_.decompress(in_row_.input->text(), out_row_.input->text());
}

void MainWindow::cancel_run() {
    switch (stage_) {
        case Stage::running:
        case Stage::finishing:
            stage_ = Stage::cancelling;
            controller_.cancel();
            taskbar_->show_cancelling();
            return;
        case Stage::in_place:
            show_too_late();
            return;
        case Stage::idle:
            if (last_run_in_place_ && within_double_click(run_ended_)) {
                show_too_late();
            }
            return;
        case Stage::cancelling:
            return;
    }
}

// Beside the button, in the progress's place: the log keeps only the run's
// own lines.
void MainWindow::show_too_late() {
    progress_view_->hide();
    too_late_note_->show();
    announce_outcome(*this, too_late_note_->text());
}

void MainWindow::browse_for_archive() {
    const SecondClickShield shield;
    const QString chosen =
        desktop_.choose_path(this, {PathRequest::Kind::Open, tr("Select .zuv file"),
                                    open_dialog_start(last_archive_folder_, in_row_.input->text()),
                                    tr("ZUV Files (*.zuv)")});
    if (!chosen.isEmpty()) {
        in_row_.input->setText(chosen);
        last_archive_folder_ = QFileInfo(chosen).absolutePath();
    }
}

void MainWindow::browse_for_output() {
    const SecondClickShield shield;
    const QString chosen = desktop_.choose_path(
        this, {PathRequest::Kind::Save, tr("Save output .exe"),
               save_dialog_start(out_row_.input->text(), in_row_.input->text()),
               tr("EXE Files (*.exe)")});
    if (!chosen.isEmpty()) {
        out_row_.input->setText(chosen);
    }
}

void MainWindow::show_running(bool running) {
    if (running) {
        focus_before_run_ = QApplication::focusWidget();
    }
    // Locking the inputs may move the focus to the button: Return there must
    // not cancel the run that Return has just started. Done first, as a
    // button that takes the focus while auto-default becomes the default.
    decompress_button_->setAutoDefault(!running);
    decompress_button_->setDefault(false);
    const std::array<QWidget*, 4> run_inputs{in_row_.input, in_row_.browse, out_row_.input,
                                             out_row_.browse};
    for (QWidget* widget : run_inputs) {
        widget->setEnabled(!running);
    }
    decompress_button_->setEnabled(true);
    decompress_button_->setText(running ? tr("Cancel") : tr("Decompress"));
    if (!running) {
        last_run_in_place_ = stage_ == Stage::in_place;
        run_ended_.start();
        // The file is in place now, or the run failed: the log's last line
        // says which, and a note that it is being put in place would be stale.
        too_late_note_->hide();
    }
    stage_ = running ? Stage::running : Stage::idle;
    progress_view_->reset();
    progress_view_->setVisible(running);
    QAccessible::State busy;
    busy.busy = true;
    QAccessibleStateChangeEvent busy_changed(this, busy);
    QAccessible::updateAccessibility(&busy_changed);
    if (running) {
        show_folder_button_->hide();
    } else if (focus_before_run_ != nullptr) {
        focus_before_run_->setFocus(Qt::OtherFocusReason);
    }
}

// The button stays enabled: disabling it would throw the focus elsewhere.
// Its caption tells that a press no longer cancels, drawn at once: the run
// waits for it.
void MainWindow::show_finishing() {
    if (stage_ != Stage::running) {
        return;  // cancelled: the cancel has let the run go, to stop
    }
    stage_ = Stage::finishing;
    progress_view_->show_complete();
    decompress_button_->setText(tr("Finishing…"));
    decompress_button_->repaint();
    // Input that came before the caption changed is handled first.
    QTimer::singleShot(0, this, &MainWindow::let_finish_after_pending_presses);
}

void MainWindow::let_finish_after_pending_presses() {
    if (stage_ != Stage::finishing) {
        return;
    }
    // A press held down on "Cancel" is a cancel still being made: its
    // release decides. Looked at again and again, since a press given up
    // (the focus gone elsewhere) tells nothing.
    if (decompress_button_->isDown()) {
        QTimer::singleShot(HELD_PRESS_POLL_MS, this, &MainWindow::let_finish_after_pending_presses);
        return;
    }
    stage_ = Stage::in_place;
    controller_.let_finish();
}

void MainWindow::offer_folder_of(const QString& out_path) {
    output_file_ = QFileInfo(out_path).absoluteFilePath();
    show_folder_button_->show();
}

// A full disk is mended outside the program: the hint says how, and stays
// until the next press.
void MainWindow::offer_hint_for(ErrorKind failure) {
    failure_hint_->setVisible(failure == ErrorKind::no_space);
}

// A double-click opens one file manager, as a double-click on "Decompress"
// starts one run.
void MainWindow::open_output_folder() {
    if (within_double_click(folder_shown_)) {
        return;
    }
    folder_shown_.start();
    const QString folder = QDir::toNativeSeparators(QFileInfo(output_file_).absolutePath());
    desktop_.show_in_folder(output_file_, this, [this, folder](const QString& reason) {
        log_->write(QString::fromStdString(
            error_line(tr("Could not open the folder %1: %2").arg(folder, reason).toStdString())));
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    controller_.cancel();
    event->accept();
}

}  // namespace zuv::app

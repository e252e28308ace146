/*
 * Builds the window and ties it to the controller behind a run. A click on the button hands both
 * path texts to controller_, whose signals come back as lines for the log panel and as a running
 * state for show_running, which locks the inputs and shows the busy bar. Closing during a run is
 * put off: closeEvent notes it in close_pending_, and show_running closes the window when the run
 * is over.
 */
#include "main_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <array>
#include <utility>

#include "log_panel.h"

namespace zuv::app {
namespace {

constexpr int BUTTON_WIDTH_IN_CHARACTERS = 12;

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

// An endless progress bar, hidden until a run starts.
QProgressBar* make_busy_indicator(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    // Keeps the row from shifting when the indicator comes and goes.
    QSizePolicy keep_space = bar->sizePolicy();
    keep_space.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(keep_space);
    bar->hide();
    return bar;
}

// A cancelled dialog returns an empty path and leaves the input as it was.
void put_chosen_path(QLineEdit& input, const QString& chosen) {
    if (!chosen.isEmpty()) {
        input.setText(chosen);
    }
}

}  // namespace

MainWindow::MainWindow(DecompressFn decompress, QWidget* parent)
    : QWidget(parent), controller_(std::move(decompress)) {
    setWindowTitle(QStringLiteral("ZUV Decompressor"));
    auto* grid = new QGridLayout(this);

    auto* heading = new QLabel(QStringLiteral("Mavrel ZUV Decompressor"), this);
    heading->setFont(QFont(QStringLiteral("Arial"), 16));
    grid->addWidget(heading, 0, 0, 1, 3);

    in_row_ = add_path_row(*grid, 1, QStringLiteral("Select .zuv file:"), QStringLiteral("-IN-"),
                           QStringLiteral("inputBrowseButton"));
    out_row_ = add_path_row(*grid, 2, QStringLiteral("Save output .exe:"), QStringLiteral("-OUT-"),
                            QStringLiteral("outputBrowseButton"));
    connect(in_row_.browse, &QPushButton::clicked, this, [this] {
        put_chosen_path(*in_row_.input,
                        QFileDialog::getOpenFileName(this, QStringLiteral("Select .zuv file"),
                                                     in_row_.input->text(),
                                                     QStringLiteral("ZUV Files (*.zuv)")));
    });
    connect(out_row_.browse, &QPushButton::clicked, this, [this] {
        put_chosen_path(*out_row_.input,
                        QFileDialog::getSaveFileName(this, QStringLiteral("Save output .exe"),
                                                     out_row_.input->text(),
                                                     QStringLiteral("EXE Files (*.exe)")));
    });

    // Made without a parent: addLayout below hands it to the grid, which then owns it.
    auto* button_row = new QHBoxLayout;
    decompress_button_ = new QPushButton(QStringLiteral("Decompress"), this);
    size_in_characters(*decompress_button_);
    busy_indicator_ = make_busy_indicator(this);
    button_row->addWidget(decompress_button_);
    button_row->addWidget(busy_indicator_, 1);
    grid->addLayout(button_row, 3, 0, 1, 3);

    auto* log = new LogPanel(this);
    grid->addWidget(log, 4, 0, 1, 3);
    // Spare width goes to the path fields and spare height to the log.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);

    connect(decompress_button_, &QPushButton::clicked, this,
            [this] { controller_.decompress(in_row_.input->text(), out_row_.input->text()); });
    // Each emission is one write, so the panel picks a single colour from how the whole text
    // begins, not line by line.
    connect(&controller_, &RunController::lines_written, log, &LogPanel::write);
    connect(&controller_, &RunController::running_changed, this, &MainWindow::show_running);
}

// The widgets belong to the window as their parent; the returned struct only points to them, for
// the click handlers and show_running.
MainWindow::PathRow MainWindow::add_path_row(QGridLayout& grid, int row, const QString& caption,
                                             const QString& key, const QString& browse_name) {
    const PathRow path_row{new QLineEdit(this), new QPushButton(QStringLiteral("Browse..."), this)};
    path_row.input->setObjectName(key);
    path_row.browse->setObjectName(browse_name);
    grid.addWidget(new QLabel(caption, this), row, 0);
    grid.addWidget(path_row.input, row, 1);
    grid.addWidget(path_row.browse, row, 2);
    return path_row;
}

// With the button disabled, no click can start a second run, and the fields keep showing the paths
// of this one. The log stays enabled, so it can be scrolled and copied from meanwhile.
void MainWindow::show_running(bool running) {
    const std::array<QWidget*, 5> run_inputs{in_row_.input, in_row_.browse, out_row_.input,
                                             out_row_.browse, decompress_button_};
    for (QWidget* widget : run_inputs) {
        widget->setEnabled(!running);
    }
    busy_indicator_->setVisible(running);
    // close() goes through closeEvent again, so is_running() must already be false when the
    // controller reports the end, or the close would be put off once more.
    if (!running && close_pending_) {
        close();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the last window makes Qt leave the event loop and main return, so during a run the
    // request is only remembered.
    if (controller_.is_running()) {
        close_pending_ = true;
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace zuv::app

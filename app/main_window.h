// The program's one window. It lays out the five rows and wires the widgets
// to the run controller; what a press of "Decompress" does lives there.
#pragma once

#include <QWidget>

#include "run_controller.h"

class QGridLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zuv::app {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(DecompressFn decompress = decompress_zuv, QWidget* parent = nullptr);

  protected:
    // A close asked for during a run waits for the run's end: closing then
    // would either kill a half-written output or leave its outcome unseen.
    void closeEvent(QCloseEvent* event) override;

  private:
    struct PathRow {
        QLineEdit* input;
        QPushButton* browse;
    };

    // Adds a caption, a path input with object name `key` and its browse
    // button as row `row` of `grid`.
    PathRow add_path_row(QGridLayout& grid, int row, const QString& caption, const QString& key,
                         const QString& browse_name);
    void show_running(bool running);

    RunController controller_;
    PathRow in_row_{};
    PathRow out_row_{};
    QPushButton* decompress_button_ = nullptr;
    QProgressBar* busy_indicator_ = nullptr;
    bool close_pending_ = false;
};

}  // namespace zuv::app

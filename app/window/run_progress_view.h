// What the window shows of a run under way: a bar with the share of the
// archive decoded so far and the archive's size ("75% of 4.0 MiB"), and
// beside it the record being decoded and how much of the file is restored.
#pragma once

#include <QWidget>

#include "zuv/zuv.h"

class QLabel;
class QProgressBar;

namespace zuv::app {

class RunProgressView : public QWidget {
  public:
    explicit RunProgressView(QWidget* parent = nullptr);

    // Back to an empty bar and no details, as a run starts.
    void reset();
    void show_progress(const Progress& progress);

  private:
    QProgressBar* bar_;
    QLabel* details_;
};

// "chunk 3, 1.5 MiB restored": sizes in binary units, at most one decimal.
QString progress_details(const Progress& progress);

}  // namespace zuv::app

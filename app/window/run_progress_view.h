// What the window shows of a run under way: a bar with the share of the
// archive decoded so far, and beside it, in plain text, that share of the
// archive's size (the one total both show), the speed, the time gone and,
// once it can be told, the time left: "75% of 4.0 MiB · 1.5 MiB/s · 0:02
// elapsed, 0:01 left". The text is a label's, in the window's own colours,
// so it reads on every palette and is never cut by the bar's fill.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>

#include "zuv/zuv.h"

class QLabel;
class QProgressBar;

namespace zuv::app {

class RunProgressView : public QWidget {
    Q_OBJECT
  public:
    explicit RunProgressView(QWidget* parent = nullptr);

    // Back to an empty bar and no details, as a run starts; the time of the
    // run counts from here.
    void reset();
    void show_progress(const Progress& progress);
    // Every chunk has passed: the whole archive is decoded.
    void show_complete();

  private:
    QProgressBar* bar_;
    QLabel* details_;
    QElapsedTimer started_;
    Progress latest_;
};

// "75% of 4.0 MiB · 1.5 MiB/s · 0:02 elapsed, 0:01 left" for `progress`
// after `elapsed_ms` of the run: sizes in binary units with at most one
// decimal; the speed and the time left once a second has gone by and some of
// the archive is decoded.
QString progress_details(const Progress& progress, std::int64_t elapsed_ms);

}  // namespace zuv::app

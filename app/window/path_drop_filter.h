// Lets a file dragged from the desktop fill a path field: watches drags over
// one widget and, when exactly one file the field takes is dropped, puts its
// path into the field. A single file the field refuses is refused with the
// reason shown just below and right of the pointer, following it, and gone
// with the drag or a moment after the drag stops moving; anything else is left alone, so the
// desktop shows its usual "no drop" cursor. Nothing is taken while the field is locked.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QDropEvent;
class QLabel;
class QTimer;
class QLineEdit;
class QWidget;

namespace zuv::app {

class PathDropFilter : public QObject {
    Q_OBJECT
  public:
    // Why the field refuses `local_path`, as a sentence; empty when it takes
    // it.
    using Refusal = std::function<QString(const QString& local_path)>;

    // Watches `watched` (the field itself, or a widget around it) for drops
    // into `field`.
    PathDropFilter(QWidget* watched, QLineEdit* field, Refusal refusal);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Verdict {
        QString path;     // the one local file the drag carries, if any
        QString refusal;  // why the field does not take it
    };
    [[nodiscard]] Verdict judge(QWidget* watched, const QDropEvent& drag) const;
    void show_refusal(QWidget* watched, const QDropEvent& drag, const QString& refusal);

    QLineEdit* field_;
    Refusal refusal_;
    // A tooltip of its own, which moves with the pointer and goes at once.
    QLabel* refusal_note_ = nullptr;
    // A drop or a leave after a refused drag is not always told: the note
    // goes too when drag events stop coming.
    QTimer* refusal_timeout_ = nullptr;
};

}  // namespace zuv::app

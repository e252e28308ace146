// Lets a file dragged from the desktop fill a path field: watches drags over
// one widget and, when exactly one file the field takes is dropped, puts its
// path into the field. A single file the field refuses is refused with the
// reason shown beside the pointer; anything else is left alone, so the
// desktop shows its usual "no drop" cursor. Nothing is taken while the field
// is locked.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QDropEvent;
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

    QLineEdit* field_;
    Refusal refusal_;
};

}  // namespace zuv::app

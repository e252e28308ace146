// Lets a file dragged from the desktop fill a path field: watches drags over
// one widget and, when exactly one file the field accepts is dropped, puts its
// path into the field. Anything else is left alone, so the desktop shows its
// usual "no drop" cursor. Nothing is taken while the field is locked.
#pragma once

#include <QObject>
#include <functional>

class QLineEdit;
class QMimeData;

namespace zuv::app {

class PathDropFilter : public QObject {
  public:
    using Accepts = std::function<bool(const QString& local_path)>;

    // Watches `watched` (the field itself, or a widget around it) for drops
    // into `field`.
    PathDropFilter(QWidget* watched, QLineEdit* field, Accepts accepts);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The one local file the drag carries, if the field takes it.
    [[nodiscard]] QString acceptable_path(const QMimeData* data) const;

    QLineEdit* field_;
    Accepts accepts_;
};

}  // namespace zuv::app

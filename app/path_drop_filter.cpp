/*
 * Turns drags over one widget into text in a path field. One check of the carried URLs decides
 * both whether a drag is accepted and whether a drop changes the field, so cursor and result
 * follow the same rule. An empty path stands for refusal throughout.
 */
#include "path_drop_filter.h"

#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <utility>

namespace zuv::app {

// The watched widget becomes the parent and deletes the filter with itself; the field is only
// borrowed.
PathDropFilter::PathDropFilter(QWidget* watched, QLineEdit* field, Accepts accepts)
    : QObject(watched), field_(field), accepts_(std::move(accepts)) {
    watched->setAcceptDrops(true);
    watched->installEventFilter(this);
}

bool PathDropFilter::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Ignored, the drag goes on to the widgets around this one.
            drag->setAccepted(!acceptable_path(drag->mimeData()).isEmpty());
            if (drag->isAccepted()) {
                drag->acceptProposedAction();
            }
            // True even on refusal: the watched widget's own drag handling must not run, or a line
            // edit could take the drop as text.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = acceptable_path(drop->mimeData());
            if (!path.isEmpty()) {
                field_->setText(path);
                drop->acceptProposedAction();
            }
            return true;
        }
        default:
            return false;
    }
}

QString PathDropFilter::acceptable_path(const QMimeData* data) const {
    if (!field_->isEnabled() || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().constFirst();
    // Written as the platform writes paths: backslashes on Windows.
    const QString path = QDir::toNativeSeparators(url.toLocalFile());
    // A web URL gives an empty local path and is refused before `accepts_` is asked.
    return url.isLocalFile() && accepts_(path) ? path : QString();
}

}  // namespace zuv::app

/*
 * Turns drag events on a watched widget into text for a path field. Enter, move and drop events
 * each go through the same check, which yields a path, a path with a reason against it, or
 * nothing; only a path without a reason is accepted, and only a drop writes it to the field.
 * Filters can be nested, and the inner one's decision stands.
 */
#include "path_drop_filter.h"

#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>
#include <utility>

namespace zuv::app {
namespace {

// A field with rules of its own has judged a drag over it already: what it
// refused, the widgets around it do not take either.
bool over_field_of_its_own(QWidget* watched, const QDropEvent& drag) {
    // Climbs from the innermost child under the pointer and stops before `watched`, whose own
    // filter would otherwise match. Over bare background childAt() gives null and the answer is
    // false.
    for (QWidget* under = watched->childAt(drag.position().toPoint());
         under != nullptr && under != watched; under = under->parentWidget()) {
        // The constructor makes each filter a child of the widget it watches, so a direct child of
        // this type marks a watched widget.
        if (under->findChild<PathDropFilter*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
            return true;
        }
    }
    return false;
}

}  // namespace

PathDropFilter::PathDropFilter(QWidget* watched, QLineEdit* field, Refusal refusal)
    : QObject(watched), field_(field), refusal_(std::move(refusal)) {
    watched->setAcceptDrops(true);
    watched->installEventFilter(this);
}

bool PathDropFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const Verdict verdict = judge(widget, *drag);
            // Ignored, the drag goes on to the widgets around this one.
            drag->setAccepted(!verdict.path.isEmpty() && verdict.refusal.isEmpty());
            if (drag->isAccepted()) {
                drag->acceptProposedAction();
                QToolTip::hideText();
            } else if (!verdict.refusal.isEmpty()) {
                QToolTip::showText(widget->mapToGlobal(drag->position().toPoint()), verdict.refusal,
                                   widget);
            }
            return true;
        }
        case QEvent::DragLeave:
            QToolTip::hideText();
            return false;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // A drop ends the drag without a DragLeave, so a refusal still on show has to be
            // hidden here.
            QToolTip::hideText();
            const Verdict verdict = judge(widget, *drop);
            if (!verdict.path.isEmpty() && verdict.refusal.isEmpty()) {
                field_->setText(verdict.path);
                drop->acceptProposedAction();
            }
            return true;
        }
        default:
            return false;
    }
}

PathDropFilter::Verdict PathDropFilter::judge(QWidget* watched, const QDropEvent& drag) const {
    const QMimeData* data = drag.mimeData();
    // An empty verdict means "not ours": no tooltip appears, unlike a refusal, which carries both
    // path and reason. Two files dragged together end here.
    if (!field_->isEnabled() || !data->hasUrls() || data->urls().size() != 1 ||
        over_field_of_its_own(watched, drag)) {
        return {};
    }
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile()) {
        return {};
    }
    // Written as the platform writes paths: backslashes on Windows.
    const QString path = QDir::toNativeSeparators(url.toLocalFile());
    return {path, refusal_(path)};
}

}  // namespace zuv::app

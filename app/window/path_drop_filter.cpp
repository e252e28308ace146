#include "path_drop_filter.h"

#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <utility>

namespace zuv::app {
namespace {

// Long enough to read the reason while the drag rests; a drag that moves
// keeps it.
constexpr int REFUSAL_SHOWN_MS = 3000;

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
    : QObject(watched),
      field_(field),
      refusal_(std::move(refusal)),
      refusal_note_(new QLabel(watched, Qt::ToolTip)),
      refusal_timeout_(new QTimer(this)) {
    refusal_note_->setObjectName(QStringLiteral("dropRefusal"));
    refusal_note_->setForegroundRole(QPalette::ToolTipText);
    refusal_note_->setBackgroundRole(QPalette::ToolTipBase);
    refusal_note_->setAutoFillBackground(true);
    refusal_note_->setFrameShape(QFrame::Box);
    refusal_note_->setMargin(refusal_note_->fontMetrics().averageCharWidth() / 2);
    refusal_timeout_->setSingleShot(true);
    refusal_timeout_->setInterval(REFUSAL_SHOWN_MS);
    connect(refusal_timeout_, &QTimer::timeout, refusal_note_, &QWidget::hide);
    watched->setAcceptDrops(true);
    watched->installEventFilter(this);
}

void PathDropFilter::show_refusal(QWidget* watched, const QDropEvent& drag,
                                  const QString& refusal) {
    if (refusal.isEmpty()) {
        refusal_note_->hide();
        return;
    }
    // Below and right of the pointer, clear of the cursor's own picture.
    const int clear = QFontMetrics(refusal_note_->font()).height();
    refusal_note_->setText(refusal);
    refusal_note_->adjustSize();
    refusal_note_->move(watched->mapToGlobal(drag.position().toPoint()) + QPoint(clear, clear));
    refusal_note_->show();
    refusal_timeout_->start();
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
            }
            show_refusal(widget, *drag, verdict.refusal);
            return true;
        }
        case QEvent::DragLeave:
            refusal_note_->hide();
            return false;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            refusal_note_->hide();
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

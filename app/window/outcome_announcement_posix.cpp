// On AT-SPI, Orca speaks an object with the notification role whenever it
// appears, wherever the focus is. The window keeps one such object: not laid
// out and of no size, so nothing is seen or clicked, shown afresh with each
// outcome as its name.
#include <QAccessibleWidget>
#include <QWidget>

#include "outcome_announcement.h"

namespace zuv::app {
namespace {

const QString NOTICE = QStringLiteral("outcomeNotice");

QAccessibleInterface* accessible_notice(const QString& /*class_name*/, QObject* object) {
    if (object->isWidgetType() && object->objectName() == NOTICE) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    }
    return nullptr;
}

QWidget& notice_of(QWidget& window) {
    if (auto* notice = window.findChild<QWidget*>(NOTICE, Qt::FindDirectChildrenOnly)) {
        return *notice;
    }
    static const bool accessible_notice_known = [] {
        QAccessible::installFactory(accessible_notice);
        return true;
    }();
    static_cast<void>(accessible_notice_known);
    auto* notice = new QWidget(&window);
    notice->setObjectName(NOTICE);
    notice->setGeometry(0, 0, 0, 0);
    notice->hide();
    return *notice;
}

}  // namespace

void announce_outcome(QWidget& window, const QString& closing_lines) {
    QWidget& notice = notice_of(window);
    notice.hide();
    // Spoken as one sentence: "SUCCESS! Saved to: <path>".
    notice.setAccessibleName(QString(closing_lines).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    notice.show();
}

}  // namespace zuv::app

/*
 * A filter on the application object sees events before their receivers do, so returning true
 * there drops a click for every window.
 */
#include "second_click_shield.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace zuv::app {

SecondClickShield::SecondClickShield() {
    // Started before the filter goes in, which reads this clock on its first event.
    raised_.start();
    QCoreApplication::instance()->installEventFilter(this);
}

bool SecondClickShield::eventFilter(QObject* /*watched*/, QEvent* event) {
    // With an interval of 400 ms, a press at 399 is dropped and one at 400 passes.
    if (raised_.elapsed() >= QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
    }
}

}  // namespace zuv::app

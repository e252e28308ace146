// Tells a screen reader how a run ended, without moving the focus from where
// the user is: the focus comes back to the field or button it left, and the
// outcome is read after it. Qt 6.4 has no announcement event, so each
// platform gets what its screen readers read on their own.
#pragma once

#include <QString>

class QWidget;

namespace zuv::app {

// Speaks `closing_lines` (a run's "SUCCESS!" or "ERROR:" lines) through the
// screen reader reading `window`, if there is one.
void announce_outcome(QWidget& window, const QString& closing_lines);

}  // namespace zuv::app

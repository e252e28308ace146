// The programs' icon for the window, rendered from zuv.svg at build time.
#pragma once

#include <QIcon>

namespace zuv::app {

// Every rendered size, so that the title bar, the task switcher and the
// taskbar each pick a drawing of their own size rather than a scaled one.
QIcon application_icon();

}  // namespace zuv::app

// No taskbar elsewhere shows a window's progress in a way every desktop
// reads; the progress bar in the window is enough.
#include "taskbar_progress.h"

namespace zuv::app {

void show_on_taskbar(QWidget& /*window*/, TaskbarState /*state*/) {}

}  // namespace zuv::app

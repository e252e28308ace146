// Where the window first stands, at every scale of the screen.
#pragma once

#include <QWidget>

namespace zuv::app {

// Gives the top-level `window` its whole size where the screen's free area
// has room, and no more than that area where it has not (the log gives way
// first), and puts it in the middle of that area. Qt would cut a new window
// to two thirds of the screen, which at 144 DPI on a 1280x800 screen leaves
// the log 12 of its 15 lines, and the system would put it at the corner.
void place_in_middle_of_screen(QWidget& window);

}  // namespace zuv::app

// The About box: the program's version, its copyright and licence, and the
// Qt it runs on, opened with F1 from anywhere in the window, so the window
// keeps its five rows.
#pragma once

class QWidget;

namespace zuv::app {

void open_about_dialog_on_f1(QWidget& window);

}  // namespace zuv::app

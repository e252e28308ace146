#include "window_placement.h"

#include <QScreen>
#include <algorithm>

namespace zuv::app {

void place_in_middle_of_screen(QWidget& window) {
    // The native window, whose frame the system then tells where it can.
    window.winId();
    const QRect free = window.screen()->availableGeometry();
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const QSize size =
        window.sizeHint().expandedTo(window.minimumSizeHint()).boundedTo(free.size() - frame);
    window.resize(size);
    // move() places the frame.
    const QSize outer = window.frameGeometry().size();
    window.move(free.x() + std::max(0, (free.width() - outer.width()) / 2),
                free.y() + std::max(0, (free.height() - outer.height()) / 2));
}

}  // namespace zuv::app

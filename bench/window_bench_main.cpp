// Times one restore through the real window (offscreen) against the same
// restore called directly, best of three each, and prints both and their
// ratio: the window's share of the time is its log panel and event handling.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "main_window.h"
#include "zuv/zuv.h"

namespace {

QPushButton* decompress_button(const QWidget& window) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Decompress")) {
            return button;
        }
    }
    return nullptr;
}

double library_seconds(const QString& in, const QString& out) {
    QElapsedTimer timer;
    timer.start();
    zuv::decompress_zuv(in.toStdString(), out.toStdString(), [](std::string_view) {});
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double window_seconds(const QString& in, const QString& out) {
    zuv::app::MainWindow window;
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("-IN-"))->setText(in);
    window.findChild<QLineEdit*>(QStringLiteral("-OUT-"))->setText(out);
    QPushButton* button = decompress_button(window);
    QElapsedTimer timer;
    timer.start();
    button->click();
    // During a run the button reads "Cancel".
    while (button->text() != QStringLiteral("Decompress")) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: zuv_window_bench ARCHIVE OUTPUT\n", stderr);
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    double library = 1e9;
    double window = 1e9;
    for (int i = 0; i < 3; ++i) {
        library = std::min(library, library_seconds(in, out));
        window = std::min(window, window_seconds(in, out));
    }
    std::printf("%.4f %.4f %.3f\n", library, window, window / library);
    return 0;
}

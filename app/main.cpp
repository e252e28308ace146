/*
 * Shows the window and runs Qt's event loop until it ends.
 */
#include <QApplication>

#include "main_window.h"

int main(int argc, char* argv[]) {
    const QApplication app(argc, argv);
    zuv::app::MainWindow window;
    window.show();
    return QApplication::exec();
}

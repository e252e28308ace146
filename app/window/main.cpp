#include <QApplication>

#include "application_icon.h"
#include "main_window.h"
#include "write_signals.h"

int main(int argc, char* argv[]) {
    // A run that writes past the file-size limit ends with "File too large"
    // and cleans up, rather than ending the program.
    zuv::app::fail_writes_past_the_file_size_limit();
    const QApplication app(argc, argv);
    QApplication::setWindowIcon(zuv::app::application_icon());
    zuv::app::MainWindow window;
    // An archive named on the command line (as opening a .zuv file from the
    // desktop does) is only put into the archive field; the user still
    // chooses the output and starts the run.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        window.set_archive_path(arguments.at(1));
    }
    window.show();
    return QApplication::exec();
}

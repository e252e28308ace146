#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "about_dialog.h"
#include "application_icon.h"
#include "command_line.h"
#include "main_window.h"
#include "product.h"
#include "window_placement.h"
#include "write_signals.h"
#include "zuv/version.h"

namespace {

// The exit status of a command line the window cannot act on, as the
// console restorer's.
constexpr int EXIT_USAGE = 2;

// A window program on Windows has no console to print to: the problem shows
// in a message box there, as Qt shows the help and the version.
void report_misuse(const QString& problem) {
    const QString name = QApplication::applicationName();
    const QString text =
        QCoreApplication::translate("main", "%1: %2\nTry '%1 --help'.").arg(name, problem);
#ifdef _WIN32
    QMessageBox::warning(nullptr, name, text);
#else
    std::fprintf(stderr, "%s\n", qPrintable(text));
#endif
}

using Action = zuv::app::StartRequest::Action;

zuv::app::StartRequest read_start(QCommandLineParser& parser) {
    QCoreApplication::setApplicationVersion(QStringLiteral(ZUV_VERSION_STRING));
    return zuv::app::read_command_line(parser, QCoreApplication::arguments());
}

// The help or the version printed (on Windows shown in a message box) in
// place of the window, or a misuse reported: the exit status then; nothing
// when the window is to open.
std::optional<int> answered(const zuv::app::StartRequest& start, QCommandLineParser& parser) {
    if (start.action == Action::help) {
        parser.showHelp(0);
    }
    if (start.action == Action::version) {
        parser.showVersion();
    }
    if (start.action == Action::misuse) {
        report_misuse(start.problem);
        return EXIT_USAGE;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A run that writes past the file-size limit ends with "File too large"
    // and cleans up, rather than ending the program.
    zuv::app::fail_writes_past_the_file_size_limit();
#ifndef _WIN32
    {
        // Read first without a display, so that the help and the version
        // print where there is none (a console over ssh, a build machine).
        const QCoreApplication reading(argc, argv);
        QCommandLineParser parser;
        if (const auto status = answered(read_start(parser), parser)) {
            return *status;
        }
    }
#endif
    const QApplication app(argc, argv);
    QCommandLineParser parser;
    const zuv::app::StartRequest start = read_start(parser);
    if (const auto status = answered(start, parser)) {
        return *status;
    }
    QApplication::setWindowIcon(zuv::app::application_icon());
    // Desktops match the window to its installed entry, for its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZUV_APP_ID));
    zuv::app::MainWindow window;
    zuv::app::open_about_dialog_on_f1(window);
    // An archive named on the command line (as opening a .zuv file from the
    // desktop does) is only put into the archive field; the user still
    // chooses the output and starts the run. "Restore here" starts it once
    // the window is up, so a question about the output comes over it.
    if (start.action == Action::show_archive) {
        window.set_archive_path(start.archive);
    }
    zuv::app::place_in_middle_of_screen(window);
    window.show();
    if (start.action == Action::restore_here) {
        QTimer::singleShot(0, &window,
                           [&window, archive = start.archive] { window.restore_here(archive); });
    }
    return QApplication::exec();
}

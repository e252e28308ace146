#include "file_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace zuv::app {

#ifdef Q_OS_WIN

// Explorer takes "/select," and the path as two words. Its exit status says
// nothing (it is 1 even when the window opens), so only a failed start counts.
void show_in_file_manager(const QString& file, QObject* /*context*/,
                          const std::function<void(const QString& reason)>& failed) {
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setArguments({QStringLiteral("/select,"), QDir::toNativeSeparators(file)});
    if (!explorer.startDetached()) {
        failed(explorer.errorString());
    }
}

#else

// xdg-open hands the folder to the desktop's file manager and ends; without
// one it ends with a failure (3: no handler; 4: the handler failed), which
// QDesktopServices would not see, as it only checks that xdg-open started.
// It may also wait for the file manager. So it belongs to no window: closing
// one neither waits for it nor ends it, and only `context` hears how it
// ended. It writes where the program writes, through no pipe that would
// break once the program has ended.
// What xdg-open's exit status means, as its manual gives it.
QString reason_of_exit(int code) {
    switch (code) {
        case 1:
            return QCoreApplication::translate("FileManager", "xdg-open was called wrongly");
        case 2:
            return QCoreApplication::translate("FileManager", "the folder does not exist");
        case 3:
            return QCoreApplication::translate("FileManager",
                                               "no program to open folders is set up");
        case 4:
            return QCoreApplication::translate("FileManager",
                                               "the program that opens folders failed");
        default:
            return QCoreApplication::translate("FileManager", "xdg-open ended with status %1")
                .arg(code);
    }
}

void show_in_file_manager(const QString& file, QObject* context,
                          const std::function<void(const QString& reason)>& failed) {
    auto* opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(
        opener, &QProcess::finished, context, [failed](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit) {
                failed(QCoreApplication::translate("FileManager", "xdg-open stopped abnormally"));
            } else if (code != 0) {
                failed(reason_of_exit(code));
            }
        });
    QObject::connect(opener, &QProcess::errorOccurred, context,
                     [failed, opener](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             failed(opener->errorString());
                         }
                     });
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             opener->deleteLater();
                         }
                     });
    opener->start(QStringLiteral("xdg-open"), {QFileInfo(file).absolutePath()});
}

#endif

}  // namespace zuv::app

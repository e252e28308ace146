#include "file_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace zuv::app {

#ifdef Q_OS_WIN

// Explorer takes "/select," and the path as two words. Its exit status says
// nothing (it is 1 even when the window opens), so only a failed start counts.
void show_in_file_manager(const QString& file, QObject* /*context*/,
                          const std::function<void()>& failed) {
    if (!QProcess::startDetached(QStringLiteral("explorer.exe"),
                                 {QStringLiteral("/select,"), QDir::toNativeSeparators(file)})) {
        failed();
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
void show_in_file_manager(const QString& file, QObject* context,
                          const std::function<void()>& failed) {
    auto* opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, context,
                     [failed](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) {
                             failed();
                         }
                     });
    QObject::connect(opener, &QProcess::errorOccurred, context,
                     [failed](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             failed();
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

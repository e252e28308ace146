/*
 * Shows the browse dialogs through Qt's own open and save calls and works out, from the window's
 * fields, where each one starts.
 */
#include "file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace zuv::app {

QString choose_with_file_dialog(QWidget* parent, const PathRequest& request) {
    const QString chosen =
        request.kind == PathRequest::Kind::Open
            ? QFileDialog::getOpenFileName(parent, request.caption, request.start, request.filter)
            : QFileDialog::getSaveFileName(parent, request.caption, request.start, request.filter);
    // Written as the platform writes paths: backslashes on Windows.
    return QDir::toNativeSeparators(chosen);
}

QString open_dialog_start(const QString& last_folder, const QString& in_text) {
    return last_folder.isEmpty() ? in_text : last_folder;
}

QString save_dialog_start(const QString& out_text, const QString& in_text) {
    if (!out_text.isEmpty() || in_text.isEmpty()) {
        return out_text;
    }
    // completeBaseName() drops only the last suffix: "/a/b.tar.zuv" proposes "/a/b.tar.exe". A
    // relative archive path is resolved against the working directory first.
    const QFileInfo archive(in_text);
    return QDir(archive.absolutePath())
        .filePath(archive.completeBaseName() + QLatin1String(".exe"));
}

}  // namespace zuv::app

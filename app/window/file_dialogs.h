// The two browse dialogs: what the window asks for, where each dialog
// starts, and the one place that shows a real dialog, which tests replace.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zuv::app {

struct PathRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString caption;
    // A folder, or a folder and a proposed file name.
    QString start;
    QString filter;
};

// The chosen path, or an empty string when the user cancelled.
using ChoosePath = std::function<QString(QWidget* parent, const PathRequest& request)>;

QString choose_with_file_dialog(QWidget* parent, const PathRequest& request);

// The open dialog goes back to the folder of the archive last chosen in it;
// before the first choice it starts from whatever the archive field holds.
QString open_dialog_start(const QString& last_folder, const QString& in_text);

// The save dialog starts from the output field; when that is empty, it
// proposes the archive's name with ".exe" in the archive's folder.
QString save_dialog_start(const QString& out_text, const QString& in_text);

}  // namespace zuv::app

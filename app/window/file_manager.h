// Shows a restored file in the desktop's file manager: on Windows, Explorer
// with the file selected; elsewhere its folder, opened by xdg-open.
#pragma once

#include <QString>
#include <functional>

class QObject;

namespace zuv::app {

// Calls `failed` with the opener's reason, as a phrase, when the program can
// tell that no file manager opened: the opener did not start, or (xdg-open)
// ended with a failure, which it reports only later, from the event loop,
// while `context` still lives. Closing the window never waits for the opener.
void show_in_file_manager(const QString& file, QObject* context,
                          const std::function<void(const QString& reason)>& failed);

}  // namespace zuv::app

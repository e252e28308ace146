// What the window does as it opens, read from its command line: nothing, an
// archive put into the archive field (opening a .zuv file from the desktop),
// or "Restore here" on an archive (the verb on a .zuv file's context menu).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace zuv::app {

struct StartRequest {
    enum class Action : std::uint8_t { nothing, show_archive, restore_here };
    Action action = Action::nothing;
    QString archive;
};

// `arguments` as QApplication::arguments() gives them: the program first.
// "--restore-here ARCHIVE" asks for "Restore here"; any other first argument
// is an archive to show. An empty or missing archive asks for nothing; later
// arguments are ignored.
StartRequest read_command_line(const QStringList& arguments);

}  // namespace zuv::app

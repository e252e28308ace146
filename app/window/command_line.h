// What the window does as it opens, read from its command line: nothing, an
// archive put into the archive field (opening a .zuv file from the desktop),
// "Restore here" on an archive (the verb on a .zuv file's context menu), or
// its help or version printed in place of the window.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace zuv::app {

struct StartRequest {
    enum class Action : std::uint8_t {
        nothing,
        show_archive,
        restore_here,
        help,
        version,
        misuse,  // `problem` says why
    };
    Action action = Action::nothing;
    QString archive;
    QString problem;
};

// `arguments` as QApplication::arguments() gives them: the program first.
// "--restore-here ARCHIVE" asks for "Restore here"; any other first operand
// is an archive to show. Options count up to the first operand, so an
// archive named after it is taken as it stands; "--" ends them too. An
// empty or missing archive asks for nothing, but is a misuse with
// "--restore-here", and so is a second operand.
// `parser` is left set up, to print the help or the version.
StartRequest read_command_line(QCommandLineParser& parser, const QStringList& arguments);

}  // namespace zuv::app

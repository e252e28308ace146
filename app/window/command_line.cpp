#include "command_line.h"

#include <QCoreApplication>

namespace zuv::app {

StartRequest read_command_line(QCommandLineParser& parser, const QStringList& arguments) {
    parser.setApplicationDescription(
        QCoreApplication::translate("command_line", "Restores the file stored in a .zuv archive."));
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption restore_here(
        QStringLiteral("restore-here"),
        QCoreApplication::translate("command_line",
                                    "Restore ARCHIVE beside it, under its name with \".exe\"."));
    parser.addOption(restore_here);
    parser.addPositionalArgument(
        QStringLiteral("ARCHIVE"),
        QCoreApplication::translate("command_line", "The archive to put into the archive field."),
        QStringLiteral("[ARCHIVE]"));
    if (!parser.parse(arguments)) {
        return {StartRequest::Action::misuse, {}, parser.errorText()};
    }
    if (parser.isSet(help)) {
        return {StartRequest::Action::help, {}, {}};
    }
    if (parser.isSet(version)) {
        return {StartRequest::Action::version, {}, {}};
    }
    const QString archive = parser.positionalArguments().value(0);
    if (archive.isEmpty()) {
        return {};
    }
    return {parser.isSet(restore_here) ? StartRequest::Action::restore_here
                                       : StartRequest::Action::show_archive,
            archive,
            {}};
}

}  // namespace zuv::app

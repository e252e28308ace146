/*
 * Sets up the parser, then turns the argument list into one StartRequest. The tests run in a fixed
 * order and the first that matches decides: a line that does not parse, help, version, a surplus
 * operand, and last the archive with or without --restore-here. Nothing is printed, opened or
 * restored here; the caller acts on the returned action.
 */
#include "command_line.h"

#include <QCoreApplication>

namespace zuv::app {

StartRequest read_command_line(QCommandLineParser& parser, const QStringList& arguments) {
    parser.setApplicationDescription(
        QCoreApplication::translate("command_line", "Restores the file stored in a .zuv archive."));
    // After the first operand every word is an operand: "a.zuv --restore-here" gives two operands
    // and ends as a misuse, not as a restore.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parser.addHelpOption();
    // -V and --version, as the console restorer takes them; -v too, which
    // Qt's own version option gave before.
    const QCommandLineOption version(
        {QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("command_line", "Displays version information."));
    parser.addOption(version);
    const QCommandLineOption restore_here(
        QStringLiteral("restore-here"),
        QCoreApplication::translate("command_line",
                                    "Restore ARCHIVE beside it, under its name with \".exe\"."));
    parser.addOption(restore_here);
    parser.addPositionalArgument(
        QStringLiteral("ARCHIVE"),
        QCoreApplication::translate("command_line", "The archive to put into the archive field."),
        QStringLiteral("[ARCHIVE]"));
    // parse() only reports an error, where process() would print it and end the program itself.
    if (!parser.parse(arguments)) {
        return {StartRequest::Action::misuse, {}, parser.errorText()};
    }
    if (parser.isSet(help)) {
        return {StartRequest::Action::help, {}, {}};
    }
    if (parser.isSet(version)) {
        return {StartRequest::Action::version, {}, {}};
    }
    const QStringList operands = parser.positionalArguments();
    // A second archive would be dropped without a word: the user would
    // wait for a run that never comes.
    if (operands.size() > 1) {
        return {
            StartRequest::Action::misuse,
            {},
            QCoreApplication::translate(
                "command_line", "Unexpected '%1': the window takes one archive, after its options.")
                .arg(operands.at(1))};
    }
    // value(0) is an empty string when there is no operand, so a missing archive and an empty one
    // take the same path below.
    const QString archive = operands.value(0);
    if (parser.isSet(restore_here)) {
        if (archive.isEmpty()) {
            return {StartRequest::Action::misuse,
                    {},
                    QCoreApplication::translate("command_line",
                                                "--restore-here needs the archive to restore.")};
        }
        return {StartRequest::Action::restore_here, archive, {}};
    }
    if (archive.isEmpty()) {
        return {};
    }
    return {StartRequest::Action::show_archive, archive, {}};
}

}  // namespace zuv::app

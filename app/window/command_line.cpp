/*
 * Turns the argument list into a StartRequest; QStringList::value() gives an empty string past the
 * end, so a short list needs no length check.
 */
#include "command_line.h"

namespace zuv::app {

StartRequest read_command_line(const QStringList& arguments) {
    const bool restore_here = arguments.value(1) == QLatin1String("--restore-here");
    const QString archive = arguments.value(restore_here ? 2 : 1);
    if (archive.isEmpty()) {
        return {};
    }
    return {restore_here ? StartRequest::Action::restore_here : StartRequest::Action::show_archive,
            archive};
}

}  // namespace zuv::app

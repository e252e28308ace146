/*
 * Maps a run's outcome to the process's exit status, looking first at how the run ended and only
 * then at the kind of error.
 */
#include "exit_status.h"

#include "stop_signals.h"

namespace zuv::app {

int exit_status(const PressOutcome& outcome) {
    if (outcome.end == PressEnd::succeeded) {
        return 0;
    }
    if (outcome.end == PressEnd::refused) {
        return EXIT_FILE;
    }
    // A failure that carries no kind counts as internal and so ends as EXIT_DAMAGED.
    switch (outcome.kind.value_or(ErrorKind::internal)) {
        case ErrorKind::read:
        case ErrorKind::write:
        case ErrorKind::permission:
            return EXIT_FILE;
        case ErrorKind::no_space:
            return EXIT_NO_SPACE;
        case ErrorKind::memory:
            return EXIT_MEMORY;
        case ErrorKind::cancelled:
            return stopped_exit_status();
        // Listed without a default, so that a compiler can warn when a new ErrorKind has no case
        // here.
        case ErrorKind::corrupt:
        case ErrorKind::unsupported:
        case ErrorKind::changed:
        case ErrorKind::internal:
            break;
    }
    return EXIT_DAMAGED;
}

}  // namespace zuv::app

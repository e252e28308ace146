#include <csignal>

#include "write_signals.h"

namespace zuv::app {
namespace {

// Caught rather than ignored: a program started later (the file manager)
// gets the default action back, since exec resets a caught signal and keeps
// an ignored one ignored.
extern "C" void on_failed_write(int /*number*/) {}

void catch_failed_writes(int number) {
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = on_failed_write;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

}  // namespace

void fail_writes_past_the_file_size_limit() { catch_failed_writes(SIGXFSZ); }

void fail_writes_to_closed_pipes() { catch_failed_writes(SIGPIPE); }

}  // namespace zuv::app

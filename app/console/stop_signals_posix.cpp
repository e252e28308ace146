#include <csignal>

#include "stop_signals.h"

namespace zuv::app {
namespace {

// Lock-free atomics are safe to store into from a signal handler.
std::atomic<bool> stop_requested{false};
std::atomic<int> stop_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int number) {
    stop_signal.store(number);
    stop_requested.store(true);
}

}  // namespace

const std::atomic<bool>& cancel_on_stop_requests() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // A system call the signal lands in carries on: the run's waits read the
    // flag in short polls, and an interrupted call is no failure of the run.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(number, &action, nullptr);
        }
    }
    return stop_requested;
}

int stopped_exit_status() { return 128 + stop_signal.load(); }

void stop_handled() {}

}  // namespace zuv::app

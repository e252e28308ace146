#include <windows.h>

#include "stop_signals.h"

namespace zuv::app {
namespace {

std::atomic<bool> stop_requested{false};
std::atomic<int> exit_status{0};
// Set once the cancelled run has cleaned up.
HANDLE handled = nullptr;

// Windows waits 5 seconds for the handler of a console close, then ends the
// process anyway; the run stops within a fraction of a second.
constexpr DWORD CLEANUP_WAIT_MS = 4500;

// Called on a thread of its own.
BOOL WINAPI on_console_event(DWORD event) {
    const bool closing =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (!closing && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    exit_status.store(closing ? 128 + 1 : 128 + 2);
    stop_requested.store(true);
    if (closing) {
        // The process ends as this returns.
        WaitForSingleObject(handled, CLEANUP_WAIT_MS);
    }
    return TRUE;
}

}  // namespace

const std::atomic<bool>& cancel_on_stop_requests() {
    handled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    return stop_requested;
}

int stopped_exit_status() { return exit_status.load(); }

void stop_handled() { SetEvent(handled); }

}  // namespace zuv::app

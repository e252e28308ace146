// The requests to stop that reach a console program, turned into a run's
// cancel flag: SIGINT, SIGTERM and SIGHUP, or on Windows Ctrl+C, Ctrl+Break
// and the closing of the console (or a logoff or shutdown). The run then
// ends as a cancelled one, its temporary file removed, where the default
// action would have ended the process at once and left the file behind.
#pragma once

#include <atomic>

namespace zuv::app {

// Installs the handlers, once; returns the flag they set. A signal the
// program was started with ignored (as nohup does) stays ignored.
const std::atomic<bool>& cancel_on_stop_requests();

// The exit status of a run a stop request cancelled, as a shell reports a
// program the signal ended: 128 + its number (SIGINT 130, SIGTERM 143,
// SIGHUP 129). On Windows Ctrl+C and Ctrl+Break count as SIGINT, the end of
// the console's session as SIGHUP.
int stopped_exit_status();

// Called once the run has ended and cleaned up, however it ended. Windows
// ends the process as soon as the handler of a console close returns, so
// that handler waits for this.
void stop_handled();

}  // namespace zuv::app

// The signals a POSIX system raises on some failed writes. Their default
// action ends the process at once, before the run can remove a named
// temporary file or say what went wrong; caught, they leave the failure to
// the write itself, which the run reports like any other. Windows raises no
// such signal: there these do nothing. A signal the program was started with
// ignored stays ignored.
#pragma once

namespace zuv::app {

// A write past the file-size limit (SIGXFSZ) fails with "File too large".
void fail_writes_past_the_file_size_limit();

// A write to a pipe whose reader has gone (SIGPIPE) fails with "Broken
// pipe": for the console restorer, whose standard output may be such a pipe.
void fail_writes_to_closed_pipes();

}  // namespace zuv::app

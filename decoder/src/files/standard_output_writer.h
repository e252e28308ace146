// Writing the process's standard output where it stands: no file is
// replaced, and a pipe, a terminal or a file the caller opened (appending
// or not) gets the bytes at its own position.
#pragma once

#include <atomic>

#include "bytes.h"

namespace zuv {

// Writes all of `bytes`; throws Error ("Cannot write to standard output:
// <reason>") when that fails. Where the system lets a wait be polled
// (POSIX), a write that waits for a pipe's reader ends with CancelledError
// once `cancel` is set.
void write_standard_output(ByteView bytes, const std::atomic<bool>* cancel);

// The failure of the last system call on standard output.
[[noreturn]] void throw_standard_output_error();

}  // namespace zuv
